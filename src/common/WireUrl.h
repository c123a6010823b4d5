// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

namespace quotelark {

// The form of an address that goes on the wire in an HTTP request.
// Bytes that cannot stand in a request line (blanks, control characters, bytes from 0x80 on)
// and '#' (which would end the request at the fragment) are percent-encoded; so are the
// characters no address may hold (" < > \ ^ ` { | }) and a '%' that does not begin a valid
// escape of two hex digits, since no request can carry them as they stand.
// Every other byte, existing escapes such as "%3A" included, goes in exactly as given.
std::string WireUrl(std::string_view url);

}  // namespace quotelark
