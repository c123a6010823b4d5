// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtInstanceLock.h"

#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>

#include <QString>
#include <vector>

namespace quotelark {

namespace {

// The security id of the user this process runs as, in its text form ("S-1-5-21-..."); the
// user's name when the id cannot be read; "" when neither can.
QString UserId() {
    QString id;
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            wchar_t* text = nullptr;
            if (::ConvertSidToStringSidW(user->User.Sid, &text)) {
                id = QString::fromWCharArray(text);
                ::LocalFree(text);
            }
        }
        ::CloseHandle(token);
    }
    if (id.isEmpty()) {
        wchar_t name[257] = {};
        DWORD length = 257;
        if (::GetUserNameW(name, &length)) id = QString::fromWCharArray(name);
    }
    return id;
}

// A kernel object's name may hold any character but '\', which only ends the namespace.
std::string MutexName(const std::string& place) {
    QString name = QString::fromStdString(place);
    if (!name.startsWith(QLatin1String("Local\\")) && !name.startsWith(QLatin1String("Global\\"))) {
        name = QStringLiteral("Local\\") + name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return name.toStdString();
}

}  // namespace

struct QtInstanceLock::Held {
    HANDLE mutex = nullptr;
    ~Held() {
        if (mutex) ::CloseHandle(mutex);
    }
};

QtInstanceLock::QtInstanceLock()
    : QtInstanceLock("Local\\Quotelark-" +
                     UserId().replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString()) {}

QtInstanceLock::QtInstanceLock(std::string place) : place_(MutexName(place)) {}

QtInstanceLock::~QtInstanceLock() = default;

void QtInstanceLock::Release() { held_.reset(); }

bool QtInstanceLock::AnotherInstanceRunning() {
    if (held_) return false;  // this instance holds it already
    const std::wstring name = QString::fromStdString(place_).toStdWString();
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        // Another process holds a handle on it: another instance lives.
        ::CloseHandle(mutex);
        return true;
    }
    // An object of that name held by another user answers ERROR_ACCESS_DENIED: that instance
    // is another user's. When the mutex cannot be made at all, the program runs rather than
    // refusing to start.
    if (!mutex) return false;
    held_ = std::make_unique<Held>();
    held_->mutex = mutex;
    return false;
}

}  // namespace quotelark
