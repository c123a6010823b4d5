#include "platform/qt/PublishedTray.h"

namespace quotelark {

// Systems without a freedesktop session bus: Qt's own tray icon does all.
std::unique_ptr<PublishedTray> PublishTray(PublishedTrayEvents) { return nullptr; }

}  // namespace quotelark
