// The worker thread of an update. It runs the update job and relays every
// call the job makes on its sink — labels, bars and their maxima, the
// refusal box, the close request — to the window's sink on the window's
// thread, waiting each time until the window has done it (the close request
// alone does not wait). It knows the window only as that sink and the
// object whose thread runs it; it never touches a widget itself.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <string>

#include "flashupdate/core/flashjob.h"
#include "flashupdate/core/updatesink.h"

class CVelk1394;

class CFlashThread : public QThread, private flintmend::UpdateSink {
    Q_OBJECT
public:
    // Starts at once. `window` lives on the thread that must run every call
    // on `windowSink`; both outlive the thread. The window frees the thread
    // after its summary.
    CFlashThread(QObject& window, flintmend::UpdateSink& windowSink, CVelk1394& device,
                 std::string listPath, bool force);
    ~CFlashThread() override;

    // Valid once the thread has finished.
    const flintmend::CFlashJob& Job() const { return job; }

protected:
    void run() override;  // the body: the job, from list to last image

private:
    void ShowStatus(const std::string& text, flintmend::Label label) override;
    void ShowProgress(flintmend::Bar bar, int position) override;
    void SetMax(flintmend::Bar bar, float maximum) override;
    void ShowRefusal(const std::string& text) override;
    void RequestClose() override;

    // Runs `call` on the window's thread and returns once it has run.
    void OnWindow(const std::function<void()>& call);

    QObject& window;
    flintmend::UpdateSink& windowSink;
    flintmend::CFlashJob job;
};
