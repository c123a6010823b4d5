#pragma once
#include <memory>
#include <string>

#include "platform/InstanceLock.h"

class QLockFile;

namespace quotelark {

// One instance per logged-on user: a lock file in the user's runtime folder, held for the life
// of this object. A lock left behind by a crashed instance is recognised (its process is gone)
// and taken over.
class QtInstanceLock : public InstanceLock {
  public:
    // The lock file "quotelark.lock" in the user's runtime folder.
    QtInstanceLock();
    // The lock file at the given path.
    explicit QtInstanceLock(std::string lockFilePath);
    ~QtInstanceLock() override;

    bool AnotherInstanceRunning() override;

    const std::string& LockFilePath() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace quotelark
