// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles: the live sources declare their edges to the HTTPS client and the source interface.
#include "HttpsClient.h"
#include "LiveSources.h"
#include "QuoteSource.h"
