// Flintmend's one window: the status line, the five phase bars, the image
// and version labels, Begin and Close. It keeps the one interface an update
// may run on, starts the worker, and shows the summary when it ends.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

#include "flashupdate/core/updatesink.h"

class CFlashThread;
namespace flintmend {
class CFlashJob;
}
class CVelk1394;
class CVelk1394List;
class cprogbar;
namespace driver {
class Link;
}

// The update's sink, too: the worker relays each of the job's calls to it
// on this window's thread.
class Tmainform : public QWidget, private flintmend::UpdateSink {
    Q_OBJECT
public:
    // `arguments`: the command line without the program name.
    Tmainform(const QStringList& arguments, driver::Link& link, QWidget* parent = nullptr);
    ~Tmainform() override;

    bool AutoMode() const { return autoMode; }
    const QString& ListPath() const { return listPath; }
    CVelk1394* Device() const { return device; }
    bool WorkerRunning() const { return worker != nullptr; }

    // Enumerates the interfaces and keeps the single one; otherwise says
    // why in a box and closes the window. True when a device is kept.
    bool OpenDriver();

    // One of the five bars, to look at.
    const cprogbar& ProgressBar(flintmend::Bar bar) const;

public slots:
    void beginbtnClick();
    void closebtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // flintmend::UpdateSink, on this window's thread.
    void ShowStatus(const std::string& text, flintmend::Label label) override;
    void ShowProgress(flintmend::Bar bar, int position) override;
    void SetMax(flintmend::Bar bar, float maximum) override;
    void ShowRefusal(const std::string& text) override;
    void RequestClose() override;

    void BuildControls();
    QLabel* MakeLabel(const char* name, const QString& text, int left, int top, int width,
                      int height);
    void FormShow();
    void FlashDone();
    void ShowSummary(const flintmend::CFlashJob& job);
    void RestartLoop();
    QLabel* LabelFor(flintmend::Label label) const;

    driver::Link& link;
    QStringList arguments;
    bool autoMode = false;
    QString listPath;
    std::unique_ptr<CVelk1394List> deviceList;
    CVelk1394* device = nullptr;
    CFlashThread* worker = nullptr;  // set while an update runs
    bool shown = false;
    bool closeRequested = false;  // the worker asked to close; done when it ends

    QLabel* statuslbl = nullptr;
    QLabel* descrip1 = nullptr;
    QLabel* descrip2 = nullptr;
    QLabel* descrip3 = nullptr;
    QLabel* imagename = nullptr;
    QLabel* currversionlbl = nullptr;
    QLabel* newversionlbl = nullptr;
    QPushButton* beginbtn = nullptr;
    QPushButton* closebtn = nullptr;
    std::array<cprogbar*, 5> bars{};  // overall, Read, Erase, Write, Verify
};
