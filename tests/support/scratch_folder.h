// A folder of its own for one test's files, made fresh under the system's temporary folder and
// removed with everything in it when the test ends, so that tests running side by side (or two
// checkouts' test runs) never share or leave a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fenmoor::test {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device device;
        std::mt19937_64 draw(
            device() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate =
                base / ("fenmoor-test-" + std::to_string(draw()));
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
    }
    ~ScratchFolder()
    {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False when no folder could be made (the tests then fail on it).
    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // A file name inside the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace fenmoor::test
