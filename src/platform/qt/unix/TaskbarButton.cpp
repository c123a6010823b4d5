#include "platform/qt/TaskbarButton.h"

namespace quotelark {

void KeepOffTaskbar(QWidget&) {}

}  // namespace quotelark
