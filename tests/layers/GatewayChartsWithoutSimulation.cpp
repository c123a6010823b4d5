// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile against the charts alone: they take their price texts from the source
// library, not the simulation.
#include "PriceModel.h"
