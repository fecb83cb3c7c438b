#include "flashupdate/flashthread.h"

#include <exception>

CFlashThread::CFlashThread(QObject& window_, flintmend::UpdateSink& windowSink_,
                           CVelk1394& device, std::string listPath, bool force)
    : window(window_), windowSink(windowSink_), job(device, *this, std::move(listPath), force) {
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

void CFlashThread::OnWindow(const std::function<void()>& call) {
    QMetaObject::invokeMethod(&window, call, Qt::BlockingQueuedConnection);
}

void CFlashThread::ShowStatus(const std::string& text, flintmend::Label label) {
    OnWindow([&] { windowSink.ShowStatus(text, label); });
}

void CFlashThread::ShowProgress(flintmend::Bar bar, int position) {
    OnWindow([&] { windowSink.ShowProgress(bar, position); });
}

void CFlashThread::SetMax(flintmend::Bar bar, float maximum) {
    OnWindow([&] { windowSink.SetMax(bar, maximum); });
}

void CFlashThread::ShowRefusal(const std::string& text) {
    OnWindow([&] { windowSink.ShowRefusal(text); });
}

void CFlashThread::RequestClose() {
    flintmend::UpdateSink* sink = &windowSink;
    QMetaObject::invokeMethod(&window, [sink] { sink->RequestClose(); }, Qt::QueuedConnection);
}
