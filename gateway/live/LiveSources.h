// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live sources without a key: the primary source, the fallback for US shares, and what
// their requests share. One header for those who take them together.
#include "NasdaqSource.h"
#include "SourceRequests.h"
#include "YahooSource.h"
