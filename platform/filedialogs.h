// The save and open file dialogs of the console. Both open in a given
// folder with a filter, accept a name the user types, and hand back the
// chosen path or nothing when cancelled. A test installs an answerer that
// sees what the dialog would have shown and chooses the path.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/testoverride.h"

class QWidget;

namespace platform {

enum class FileDialogKind {
    Save,  // asks before replacing an existing file of the chosen name
    Open,  // the folder must exist; the file need not (the caller may add an extension)
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QWidget* owner = nullptr;
    QString caption;
    QString folder;  // where the dialog opens; empty: the dialog's own choice
    QString filter;  // Qt filter text, entries separated by ";;"; the first is selected
};

// Shows the dialog modally; the chosen path, or nothing when cancelled.
std::optional<QString> ShowFileDialog(const FileDialogRequest& request);

using FileDialogAnswerer = std::function<std::optional<QString>(const FileDialogRequest&)>;

// While alive, ShowFileDialog shows nothing and returns the answerer's
// choice; every request is kept for the test to inspect.
class ScopedFileDialogAnswer {
public:
    explicit ScopedFileDialogAnswer(FileDialogAnswerer answer);

    const std::vector<FileDialogRequest>& Requests() const { return requests; }

private:
    FileDialogAnswerer answer;
    std::vector<FileDialogRequest> requests;
    Override<FileDialogAnswerer>::Scope scope;
};

}  // namespace platform
