// The end of an update on the window's thread: the summary, the restart
// prompt, and in auto mode the wait until the interface runs what was written.

#include "device/velk1394.h"
#include "flashupdate/core/flashjob.h"
#include "flashupdate/core/messages.h"
#include "flashupdate/core/summary.h"
#include "flashupdate/flashthread.h"
#include "flashupdate/mainform.h"
#include "platform/messagebox.h"

namespace {

constexpr int kSummaryShift = 30;  // the counts move right of the longer captions

void RestartPrompt(QWidget* owner) {
    platform::MessageBoxRequest box;
    box.owner = owner;
    box.caption = msg::kWindowCaption;
    box.text = msg::kRestart;
    platform::ShowMessageBox(box);
}

}  // namespace

void Tmainform::FlashDone() {
    // The worker's body has ended; from here on the window may close.
    CFlashThread* done = worker;
    worker = nullptr;
    ShowSummary(done->Job());
    done->deleteLater();
    if (closeRequested) close();
}

void Tmainform::ShowSummary(const flintmend::CFlashJob& job) {
    const flintmend::Summary s = flintmend::BuildSummary(
        job.ImageCount(), job.ProcessedCount(), job.UpdatedCount(), job.AlreadyCurrentCount());
    if (!s.showResults) {
        for (QLabel* l : {descrip1, descrip2, imagename, currversionlbl}) l->hide();
    } else {
        if (s.failed) {
            QPalette pal = statuslbl->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            statuslbl->setPalette(pal);
        }
        statuslbl->setText(QString::fromStdString(s.statusText));
        descrip1->setText(msg::kImagesUpdated);
        descrip1->adjustSize();
        descrip2->setText(msg::kImagesCurrent);
        descrip2->adjustSize();
        for (QLabel* l : {imagename, currversionlbl}) l->move(l->x() + kSummaryShift, l->y());
        imagename->setText(QString::fromStdString(s.updatedText));
        imagename->adjustSize();
        currversionlbl->setText(QString::fromStdString(s.currentText));
        if (s.restartPrompt) {
            if (autoMode) {
                RestartLoop();
            } else {
                RestartPrompt(this);
            }
        }
    }
    if (autoMode) {
        closebtnClick();
        return;
    }
    descrip3->hide();
    newversionlbl->hide();
    closebtn->setEnabled(true);
    closebtn->setFocus();
}

void Tmainform::RestartLoop() {
    do {
        device->Close();  // let go of the interface so it can be switched off
        RestartPrompt(this);
        if (!OpenDriver()) return;  // the window is already closing
        device->Open();
    } while (!flintmend::CheckRunningVersions(*device));
}
