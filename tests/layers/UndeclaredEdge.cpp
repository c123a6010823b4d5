// Must not compile against sharelist alone: it does not link quotes.
#include "quotes/PriceRules.h"
