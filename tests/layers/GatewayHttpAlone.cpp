// Must not compile against the HTTPS client alone: it links no other library of the gateway.
#include "QuoteSource.h"
