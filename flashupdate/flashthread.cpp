#include "flashupdate/flashthread.h"

#include <exception>

#include "flashupdate/cprogbar.h"
#include "flashupdate/mainform.h"

CFlashThread::CFlashThread(Tmainform& form_, CVelk1394& device, std::string listPath,
                           bool force)
    : form(form_), job(device, *this, std::move(listPath), force) {
    start();
}

CFlashThread::~CFlashThread() { wait(); }

void CFlashThread::run() {
    // Whatever stops the body, the summary still follows; an exception
    // leaves its text on the status label, the count of processed images
    // short, and so reads as a failed update.
    try {
        job.Execute();
    } catch (const std::exception& e) {
        ShowStatus(e.what(), flintmend::Label::Status);
    }
}

void CFlashThread::ShowStatus(const std::string& text, flintmend::Label label) {
    QString qtext = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        &form, [&] { form.SetLabelText(label, qtext); }, Qt::BlockingQueuedConnection);
}

void CFlashThread::ShowProgress(flintmend::Bar bar, int position) {
    QMetaObject::invokeMethod(
        &form, [&] { form.ProgressBar(bar).SetPosition(float(position)); },
        Qt::BlockingQueuedConnection);
}

void CFlashThread::SetMax(flintmend::Bar bar, float maximum) {
    form.ProgressBar(bar).SetMax(maximum);
}

void CFlashThread::ShowRefusal(const std::string& text) {
    QString qtext = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        &form, [&] { form.ShowRefusal(qtext); }, Qt::BlockingQueuedConnection);
}

void CFlashThread::RequestClose() {
    QMetaObject::invokeMethod(&form, &Tmainform::WorkerCloseRequest, Qt::QueuedConnection);
}
