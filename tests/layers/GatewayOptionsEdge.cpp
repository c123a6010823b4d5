// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles: the command line declares its edges to the live sources (their addresses) and to the
// project's shared headers (the port, the version).
#include "GatewayOptions.h"
#include "LiveSources.h"
#include "common/LocalGateway.h"
#include "common/Version.h"
