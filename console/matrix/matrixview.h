// The matrix itself: every crosspoint of the mix in one grid, drawn with a
// painter cell by cell, with the column headers (the busses in their
// pairs) and the row headers (the inputs, the pipes, the bus row) frozen
// while the cells scroll under them. A change of the model repaints the
// changed cell's rectangle only.
//
// Editing goes through the mixer model, one step of the history per
// gesture: a drag up and down or the wheel on a cell, a typed value after
// a double click or Enter, M (mute), S (solo), + and - (1 dB), PageUp and
// PageDown (6 dB), Home (0 dB), End (-66 dB), Delete (off), Shift+Left and
// Shift+Right (pan); the arrow keys move the selection, Ctrl+Z undoes and
// Ctrl+Shift+Z or Ctrl+Y redoes. A gain or mute of a ganged pair of inputs
// (or pipes, or busses) moves its partner as the desk's gang does. A
// double click on a column header shows that pair on the desk.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <functional>
#include <optional>

#include "console/matrix/matrixgrid.h"
#include "console/mixer/mixermodel.h"

class QLineEdit;
namespace engine {
class Engine;
}
namespace mixer {
class History;
}

namespace matrix {

class MatrixView : public QAbstractScrollArea {
public:
    static constexpr int kCellWidth = 58;
    static constexpr int kCellHeight = 30;
    static constexpr int kRowHeaderWidth = 104;
    static constexpr int kColumnHeaderHeight = 46;
    // Between the inputs and the pipes, and above the bus row.
    static constexpr int kSectionGap = 6;
    // A drag moves the faders' scale (100 .. 1000) this much a pixel.
    static constexpr double kValuePerPixel = 3.0;
    // Wheel ticks less than this far apart are one gesture.
    static constexpr int kWheelGestureMs = 500;
    static constexpr int kPanStep = 16;

    MatrixView(engine::Engine& engine, QWidget* parent = nullptr);
    ~MatrixView() override;

    const Grid& Cells() const { return grid; }
    mixer::MixerModel& Mixer() const { return mixer; }

    // ---- geometry, in the viewport's coordinates (after scrolling)
    QRect CellRect(Spot spot) const;
    QRect ColumnHeaderRect(int column) const;
    QRect RowHeaderRect(int row) const;
    // The cell under `point`; an invalid spot off the cells or under a header.
    Spot SpotAt(QPoint point) const;
    // The column whose header is under `point`, or -1.
    int ColumnHeaderAt(QPoint point) const;
    // The whole grid's size, headers included.
    QSize ContentSize() const;

    // ---- the selection
    Spot Current() const { return current; }
    void SetCurrent(Spot spot);

    // ---- editing, each one gesture of the history
    // Sets the gain of a crosspoint (its gang partner follows); false with
    // nothing sent where there is no crosspoint or the interface is offline.
    bool SetGain(Spot spot, int32_t linear);
    bool ToggleMute(Spot spot);
    bool ToggleSolo(Spot spot);
    bool StepGain(Spot spot, double db);
    bool StepPan(Spot spot, int step);
    // The typed value's editor over the current cell; null while closed.
    QLineEdit* Editor() const { return editor; }
    void OpenEditor();
    // A cell the user has in hand: the one being dragged, or whose value is
    // being typed. The read-back leaves it alone.
    bool InHand(const mixer::Cell& cell) const;

    // What the user is told: a typed value that is no gain, a refusal.
    void SetMessageSink(std::function<void(const QString&)> sink) { message = std::move(sink); }
    // Told when the current cell changes (for assistive technology).
    void SetCurrentSink(std::function<void(Spot)> sink) { currentSink = std::move(sink); }
    // Told after a cell's value changed in the model.
    void SetValueSink(std::function<void(Spot)> sink) { valueSink = std::move(sink); }

    // Offline: drawn dimmed, takes no edits.
    void SetLive(bool live);
    bool Live() const { return live; }

    // What the last paints covered, for tests and the benchmark.
    int PaintCount() const { return paints; }
    const QRegion& LastPainted() const { return lastPainted; }

    // ---- painting one cell, for the benchmark's floor as well
    void PaintCell(QPainter& painter, Spot spot, const QRect& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Heard(const mixer::Change& change);
    void UpdateScrollBars();
    void EnsureVisible(Spot spot);
    int RowTop(int row) const;  // in content coordinates
    int RowAtY(int y) const;    // content y, -1 between or outside rows
    void UpdateSpot(Spot spot);
    void UpdateColumn(int column);
    void UpdateHeaders();
    void PaintColumnHeaders(QPainter& painter, const QRect& dirty) const;
    void PaintRowHeaders(QPainter& painter, const QRect& dirty) const;
    void PaintCorner(QPainter& painter) const;
    // The gain and its partner's, inside an open gesture.
    bool WriteGain(const mixer::Cell& cell, int32_t linear);
    bool WriteSwitch(const mixer::Cell& cell, bool on);
    int32_t Gain(Spot spot) const;
    void CloseEditor(bool commit);
    void Tell(const QString& text) const;
    bool Editable(Spot spot) const;
    void EndWheelGesture();

    engine::Engine& engine;
    mixer::MixerModel& mixer;
    mixer::History& history;
    Grid grid;
    mixer::Subscription subscription;
    QFont cellFont;
    QFont smallFont;
    QFont headerFont;

    Spot current{0, 0};
    // A drag: its cell, where it began and the scale value it began at.
    std::optional<Spot> dragging;
    int dragStartY = 0;
    double dragStartValue = 0;
    QLineEdit* editor = nullptr;
    Spot editing;
    bool wheelGesture = false;
    QTimer wheelTimer;
    bool live = true;

    std::function<void(const QString&)> message;
    std::function<void(Spot)> currentSink;
    std::function<void(Spot)> valueSink;
    int paints = 0;
    QRegion lastPainted;
};

}  // namespace matrix
