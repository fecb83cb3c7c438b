#include "console/sessions/sessionfiles.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

#include "console/sessions/capture.h"
#include "device/velk1394.h"
#include "device/wire.h"
#include "platform/filedialogs.h"
#include "platform/messagebox.h"

namespace {

struct ModelFiles {
    uint32_t modelCode;
    const char* extension;
    const char* filter;
};

// The CB8's dialogs list only its own sessions; the CB12's also offer every
// file.
const ModelFiles kModelFiles[] = {
    {wire::kModelCodeCB8, ".CB8session", "CoralBeam8 sessions (*.CB8session)"},
    {wire::kModelCodeCB12, ".CB12session",
     "CoralBeam12 sessions (*.CB12session);;All files (*)"},
};

const ModelFiles* FilesOf(uint32_t modelCode) {
    for (const ModelFiles& files : kModelFiles)
        if (files.modelCode == modelCode) return &files;
    return nullptr;
}

}  // namespace

const char* const TSessionFiles::kNoAnswerText =
    "The interface did not answer: nothing was saved, and \"%1\" is as it was.";

TSessionFiles::TSessionFiles(QWidget& window, CVelk1394& device, const ModelInfo& model,
                             uint32_t modelCode, ISessionHost& host, session::Record& record)
    : window(window), device(&device), model(model), modelCode(modelCode), host(host),
      record(record) {}

void TSessionFiles::SetProgramsFolder(const QString& folder) { programsFolder = folder; }

void TSessionFiles::SaveButtonClick() {
    const std::optional<QString> chosen = platform::ShowFileDialog(
        {platform::FileDialogKind::Save, &window, QStringLiteral("Save As"), programsFolder,
         SessionFilter()});
    // The dialog's overwrite question was about the name typed; a file of the
    // extended name is replaced without one.
    if (chosen) SaveSessionFile(AddSessionExtension(*chosen));
}

void TSessionFiles::LoadButtonClick() {
    const std::optional<QString> chosen = platform::ShowFileDialog(
        {platform::FileDialogKind::Open, &window, QStringLiteral("Open"), programsFolder,
         SessionFilter()});
    if (chosen) LoadSessionFile(AddSessionExtension(*chosen));
}

// The record goes to a temporary file beside the target, which replaces the
// target only once all of it is on disk: a full disk, a crash or a removed
// drive leaves the earlier file whole. Unbuffered, so a refused write shows
// at the write itself: a buffered one would only fail in the flush inside
// commit(), which QSaveFile does not count as a failed save.
bool TSessionFiles::SaveSessionFile(const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        ShowError("Could not create \"%1\"", path);
        return false;
    }
    const uint64_t failedBefore = device->FailedRequests();
    session::CaptureSession(*device, model, host, record);
    if (device->FailedRequests() != failedBefore) {
        file.cancelWriting();
        ShowError(kNoAnswerText, path);
        return false;
    }
    const auto size = qint64(session::kRecordBytes);
    if (file.write(reinterpret_cast<const char*>(record.data()), size) != size || !file.commit()) {
        file.cancelWriting();
        ShowError("Could not write \"%1\"", path);
        return false;
    }
    host.SetSessionName(path.toStdString());
    host.UpdateCaption();
    return true;
}

int TSessionFiles::LoadSessionFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError("Could not open \"%1\"", path);
        return 0;
    }
    const QByteArray bytes = file.read(qint64(session::kRecordBytes));
    // A file cut short is damaged: it is refused as such, and never made
    // whole with the tail of whatever the record held before.
    if (bytes.size() < qsizetype(session::kRecordBytes)) {
        host.ShowBadCrc();
        return 0;
    }
    std::memcpy(record.data(), bytes.constData(), session::kRecordBytes);
    const int applied =
        loader ? loader(record) : session::ApplySession(*device, model, host, record, false);
    if (!applied) return 0;
    host.SetSessionName(path.toStdString());
    host.UpdateCaption();
    return 1;
}

QString TSessionFiles::SessionExtension() const {
    const ModelFiles* files = FilesOf(modelCode);
    return files ? QString::fromLatin1(files->extension) : QString();
}

QString TSessionFiles::AddSessionExtension(const QString& path) const {
    const QString extension = SessionExtension();
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

QString TSessionFiles::SessionFilter() const {
    const ModelFiles* files = FilesOf(modelCode);
    return files ? QString::fromLatin1(files->filter) : QString();
}

void TSessionFiles::ShowError(const char* format, const QString& path) {
    platform::ShowMessageBox({&window, QString::fromLatin1(format).arg(path),
                              QString::fromLatin1(session::kErrorCaption), QMessageBox::NoIcon,
                              QMessageBox::Ok});
}
