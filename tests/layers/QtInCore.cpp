// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile against the core: no core library links Qt.
#include <QString>
