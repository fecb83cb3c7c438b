#include "platform/filedialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {
namespace {
Override<FileDialogAnswerer>& Answerer() {
    static Override<FileDialogAnswerer> slot;
    return slot;
}
}  // namespace

std::optional<QString> ShowFileDialog(const FileDialogRequest& request) {
    if (FileDialogAnswerer* answer = Answerer().Installed()) return (*answer)(request);
    QFileDialog dialog(request.owner, request.caption, request.folder, request.filter);
    const bool save = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name is taken, existing or not: the caller adds the extension
    // afterwards, so "mix" may name mix.CB8session. No default suffix either.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !save);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

ScopedFileDialogAnswer::ScopedFileDialogAnswer(FileDialogAnswerer a)
    : answer(std::move(a)), scope(Answerer(), [this](const FileDialogRequest& request) {
          requests.push_back(request);
          return answer(request);
      }) {}

}  // namespace platform
