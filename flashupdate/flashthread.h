// The worker thread of an update. It runs the update job and hands every
// label, bar and box to the window's thread, waiting each time until the
// window has done it; it never touches a widget itself.
#pragma once

#include <QThread>
#include <memory>
#include <string>

#include "flashupdate/core/flashjob.h"
#include "flashupdate/core/updatesink.h"

class CVelk1394;
class Tmainform;

class CFlashThread : public QThread, private flintmend::UpdateSink {
    Q_OBJECT
public:
    // Starts at once. The window frees the thread after its summary.
    CFlashThread(Tmainform& form, CVelk1394& device, std::string listPath, bool force);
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

    Tmainform& form;
    flintmend::CFlashJob job;
};
