// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quotelark {

// Files and folders. Paths use '/' and are the platform's native 8-bit form.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // A directory lookup: true when a file (not a folder) stands at the path. Opens nothing.
    virtual bool FileExists(const std::string& path) = 0;

    // The whole file; nullopt with a reason when it cannot be opened or read.
    virtual std::optional<std::string> ReadFile(const std::string& path, std::string& error) = 0;

    // Writes the complete content beside the file and replaces the file with it in one step.
    // On failure the old file stays as it was, and the reason is given.
    virtual bool ReplaceFile(const std::string& path, std::string_view bytes,
                             std::string& error) = 0;

    // The user's private folder for temporary files, ending with '/'; "" when there is none.
    virtual std::string TempFolder() = 0;

    // Deletes a file; false when it could not (a missing file is no concern to callers).
    virtual bool RemoveFile(const std::string& path) = 0;

    // Creates a new file and writes the bytes. Never follows a link standing at the path and
    // never opens an existing file: false when anything stands there or the write fails.
    virtual bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace quotelark
