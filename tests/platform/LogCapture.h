// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects what the program writes to Qt's log while it is alive.
#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace quotelark::testing {

// Puts its own handler in Qt's message log for as long as the object lives and keeps each message
// in a vector. Qt takes a plain function there, so Handle finds the object through the static
// active_. That pointer is set before the handler goes in and cleared after the old one is back,
// and it serves one capture at a time.
class LogCapture {
  public:
    struct Message {
        QtMsgType type;
        std::string category;
        std::string text;
    };

    LogCapture() {
        active_ = this;
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Message>& Messages() const { return messages_; }
    // Counts messages that contain the part, not how often it occurs: two hits in one text count
    // once.
    int Count(const std::string& part) const {
        int count = 0;
        for (const Message& message : messages_)
            count += message.text.find(part) != std::string::npos;
        return count;
    }

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (active_ == nullptr) return;
        // Qt may give no category, and a std::string cannot be made from a null pointer.
        active_->messages_.push_back(
            {type, context.category ? context.category : "", text.toStdString()});
    }

    static inline LogCapture* active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::vector<Message> messages_;
};

}  // namespace quotelark::testing
