/*
 * Locates data files for the running program, whose path is read from /proc/self/exe, by trying
 * share/coralbeam beside its folder first and then the folder itself.
 */
#include "platform/datadir.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path CurrentProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
}

std::vector<fs::path> DataFolders(const fs::path& program) {
    if (program.empty()) return {};
    const fs::path folder = program.parent_path();
    // For /opt/cb/bin/coralctl this gives /opt/cb/share/coralbeam, then /opt/cb/bin.
    return {(folder / ".." / "share" / "coralbeam").lexically_normal(), folder};
}

fs::path FindData(const fs::path& relative, const fs::path& program) {
    std::error_code error;
    for (const fs::path& folder : DataFolders(program)) {
        const fs::path candidate = folder / relative;
        if (fs::exists(candidate, error)) return candidate;
    }
    // Empty when no folder holds the file, or when the program path is empty.
    return {};
}

}  // namespace platform
