// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile against sharelist alone: it does not link quotes.
#include "quotes/PriceRules.h"
