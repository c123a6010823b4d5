// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// One instance per logged-on user.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
    // Takes the lock when it is free (a crashed instance's leftover lock counts as free) and
    // returns false; returns true when another running instance holds it.
    virtual bool AnotherInstanceRunning() = 0;
};

}  // namespace quotelark
