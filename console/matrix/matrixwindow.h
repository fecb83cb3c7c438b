// The matrix window: every input and pipe against every output bus, with
// the busses' own row, over the engine alone. It is a face of the engine
// like the desk, and works with the desk closed: it takes the engine's
// model and history, reads the cells it lacks when it opens, and has the
// engine read its cells back while it is shown, so that changes made
// elsewhere arrive within about a second; changes made through the model
// (the desk, the remotes, undo) show at once.
#pragma once

#include <QWidget>

#include "console/engine/engine.h"

class QLabel;

namespace matrix {

class MatrixView;

class MatrixWindow : public QWidget, public engine::IEngineClient {
public:
    explicit MatrixWindow(engine::Engine& engine, QWidget* parent = nullptr);
    ~MatrixWindow() override;

    MatrixView& View() const { return *view; }
    // Sized to show every cell without scrolling (a picture of it).
    void FitWholeGrid();
    // The line under the grid: what the last edit was told, else the legend.
    QString MessageText() const;

    // ---- engine::IEngineClient
    void MetersPolled(const uint8_t*) override {}
    void ConnectionChanged(bool online) override;
    void NoteChanged() override { UpdateCaption(); }
    void ShowBadCrc() override {}
    void UpdateCaption() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowMessage(const QString& text);

    engine::Engine& engine;
    MatrixView* view = nullptr;
    QLabel* line = nullptr;
};

}  // namespace matrix
