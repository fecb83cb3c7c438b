#include "platform/filedialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {
namespace {
ScopedFileDialogAnswer*& Current() {
    static ScopedFileDialogAnswer* current = nullptr;
    return current;
}
}  // namespace

std::optional<QString> ShowFileDialog(const FileDialogRequest& request) {
    if (ScopedFileDialogAnswer* answerer = Current()) {
        answerer->requests.push_back(request);
        return answerer->answer(request);
    }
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
    : answer(std::move(a)), previous(Current()) {
    Current() = this;
}

ScopedFileDialogAnswer::~ScopedFileDialogAnswer() { Current() = previous; }

}  // namespace platform
