// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles: sharelist declares its edges to common and platform.
#include "common/Flag.h"
#include "platform/FileSystem.h"
#include "sharelist/ShareList.h"
