// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quotelark {

// The files in the program folder, beside the executable, by name.

// Status pictures of a share's icon.
inline constexpr const char* kIconLoading = "mipac.ico";
inline constexpr const char* kIconError = "error.ico";
inline constexpr const char* kIconUp = "arw05up.ico";
inline constexpr const char* kIconDown = "arw05dn.ico";
inline constexpr const char* kIconUnchanged = "key06.ico";
inline constexpr const char* kIconBuy = "buy.ico";
inline constexpr const char* kIconSell = "sell.ico";

// The program's own icon, shown until a share's first status picture is loaded.
inline constexpr const char* kProgramIcon = "quotelark.ico";

// Beside an installed program: its folder is the system's, never the place for a user's data,
// even for a user who could write there.
inline constexpr const char* kInstalledMarker = "quotelark.installed";

// The splash window's picture, and its own program.
inline constexpr const char* kSplashPicture = "splash.jpg";
inline constexpr const char* kSplashHelper = "quotelark-splash";

// The local quote gateway, started by the program when nothing serves its loopback address.
inline constexpr const char* kGatewayProgram = "quotelark-quoteserver";

}  // namespace quotelark
