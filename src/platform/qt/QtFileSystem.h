// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/FileSystem.h"

namespace quotelark {

// Files and folders through QFile and QSaveFile. Every failed save is a warning of the files
// subsystem.
class QtFileSystem : public FileSystem {
  public:
    bool FileExists(const std::string& path) override;
    std::optional<std::string> ReadFile(const std::string& path, std::string& error) override;
    bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) override;
    // A folder "quotelark" made private to the user, one implementation per system:
    // - Unix (unix/): in the user's runtime folder (else "quotelark-<uid>" in the shared temp
    //   folder), checked to be a real folder (not a link) owned by the user and closed to
    //   others (0700);
    // - Windows (windows/): in the user's temp folder as GetTempPathW reports it (which is the
    //   user's own), checked to be a real folder, not a link or junction.
    std::string TempFolder() override;
    bool RemoveFile(const std::string& path) override;
    bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;

  private:
    static bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error);
};

// The folder's path ending with '/' when it is (or has just been made) a folder private to the
// user: a real folder, not a link; on Unix also owned by the user, with no access for group or
// others. "" when that cannot be ensured. The parent folder must exist.
std::string EnsurePrivateFolder(const std::string& path);

}  // namespace quotelark
