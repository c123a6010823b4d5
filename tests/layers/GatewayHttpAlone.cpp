// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile against the HTTPS client alone: it links no other library of the gateway.
#include "QuoteSource.h"
