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
    // Lets go of the lock now, as the destructor would: its file goes when this instance holds
    // it; a lock held by another instance is left alone. For a process that ends without
    // running destructors.
    void Release();

    const std::string& LockFilePath() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace quotelark
