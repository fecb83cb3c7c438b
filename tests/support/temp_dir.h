// A fresh private directory under the system's temporary directory, removed
// with everything in it when the test is done.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

// Makes a new directory PREFIX-XXXXXX (six random characters) under the
// system's temporary directory, readable by the user only where the system
// has such modes; throws when none can be made.
inline std::filesystem::path MakeTempDirectory(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<size_t> index(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + "-";
        for (int i = 0; i < 6; ++i) name += kChars[index(pick)];
        std::error_code error;
        // False, without an error, when the name is taken: try another.
        if (std::filesystem::create_directory(base / name, error)) return base / name;
        if (error) break;
    }
    throw std::runtime_error("cannot make a temporary directory under " + base.string());
#else
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory under " + pattern);
    return pattern;
#endif
}

class TempDir {
public:
    explicit TempDir(const char* prefix = "coralbeam-test") : path(MakeTempDirectory(prefix)) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // The path as text, for building socket and file names.
    std::string Text() const { return path.string(); }

private:
    std::filesystem::path path;
};

}  // namespace testsupport
