// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile against the cache alone: it does not link the HTTPS client.
#include "HttpsClient.h"
