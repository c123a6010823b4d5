#pragma once
#include <string>
#include <string_view>

namespace quotelark {

// The form of an address that goes on the wire in an HTTP request.
// Bytes that cannot stand in a request line (blanks, control characters, bytes from 0x80 on)
// and '#' (which would end the request at the fragment) are percent-encoded; so is a '%' that
// does not begin a valid escape of two hex digits, since no request can carry it as it stands.
// Every other byte, existing escapes such as "%3A" included, goes in exactly as given.
std::string WireUrl(std::string_view url);

}  // namespace quotelark
