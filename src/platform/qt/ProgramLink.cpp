// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ProgramLink.h"

namespace quotelark {

namespace {
constexpr std::size_t kLongestRequest = 1024;  // no request is that long
}  // namespace

void ProgramLink::Received(const char* bytes, std::size_t count) {
    pending_.append(bytes, count);
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (dropping_) {  // the end of a line too long for a request
            dropping_ = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (onLine_) onLine_(line);
    }
    if (pending_.size() > kLongestRequest) {
        pending_.clear();
        dropping_ = true;
    }
}

}  // namespace quotelark
