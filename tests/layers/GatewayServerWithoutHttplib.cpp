// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles: the server's headers, and what they include, bring in no HTTP library; the routes
// speak the gateway's own requests and answers (libmicrohttpd stays inside LocalService.cpp).
#include "HttpExchange.h"
#include "LocalService.h"
#include "QuoteServer.h"

#ifdef CPPHTTPLIB_VERSION
#error "the server's headers bring in cpp-httplib"
#endif
#ifdef MHD_VERSION
#error "the server's headers bring in libmicrohttpd"
#endif
