// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

#include "platform/InstanceLock.h"

namespace quotelark {

// One instance per logged-on user, held for the life of this object; one implementation per
// system, chosen by the build:
// - Unix (unix/): a lock file in the user's runtime folder. A lock left behind by a crashed
//   instance is recognised (its process is gone) and taken over.
// - Windows (windows/): a named mutex of the user's session whose name carries the user's
//   security id. The system lets go of it when the process ends in any way, so neither a crash
//   nor the reuse of a dead instance's process id can leave a lock that looks alive.
class QtInstanceLock : public InstanceLock {
  public:
    // The user's own lock: "quotelark.lock" in the user's runtime folder (Unix), the mutex
    // "Local\Quotelark-<security id>" (Windows).
    QtInstanceLock();
    // The lock at the given place: a lock file's path (Unix), a mutex name (Windows; a name
    // without a namespace is put in the session's, "Local\", and '\' in the rest becomes '/').
    explicit QtInstanceLock(std::string place);
    ~QtInstanceLock() override;
    QtInstanceLock(const QtInstanceLock&) = delete;
    QtInstanceLock& operator=(const QtInstanceLock&) = delete;

    bool AnotherInstanceRunning() override;
    // Lets go of the lock now, as the destructor would: a lock file goes when this instance
    // holds it; a lock held by another instance is left alone. For a process that ends without
    // running destructors.
    void Release();

    // The lock file's path (Unix) or the mutex's full name (Windows).
    const std::string& LockFilePath() const { return place_; }

  private:
    struct Held;
    std::string place_;
    std::unique_ptr<Held> held_;
};

}  // namespace quotelark
