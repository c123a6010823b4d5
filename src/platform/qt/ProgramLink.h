// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace quotelark {

// A helper process's link to the program that started it (the splash window's process): the
// program's requests, one a line on the helper's standard input, and whether the program is
// still there. One implementation per system, chosen by the build:
// - Unix (unix/): the input is watched by the event loop; the program is gone when the helper's
//   parent is no longer the program (it has been handed to another process).
// - Windows (windows/): the input pipe is looked at from the event loop a few times a second;
//   the program is watched through a handle on its process, taken at the start, which a later
//   process with the same id cannot answer for.
// The end of the input only stops the reading.
class ProgramLink {
  public:
    // onLine gets each whole line without its line end, on the thread of the event loop;
    // context is the object whose life the watching shares.
    ProgramLink(QObject* context, long long programPid,
                std::function<void(const std::string& line)> onLine);
    ~ProgramLink();
    ProgramLink(const ProgramLink&) = delete;
    ProgramLink& operator=(const ProgramLink&) = delete;

    // The program that started this process has ended.
    bool ProgramGone() const;

    // Bytes read from the input: whole lines go to onLine; a line longer than any request is
    // dropped.
    void Received(const char* bytes, std::size_t count);

  private:
    struct System;
    std::function<void(const std::string&)> onLine_;
    std::string pending_;
    bool dropping_ = false;  // the rest of a line too long for a request goes too
    std::unique_ptr<System> system_;
};

}  // namespace quotelark
