// SPDX-License-Identifier: MIT
// What `orvane --help` and `orvane --version` print. The option list here, the man page
// (packaging/orvane.6) and the README's agree; a test compares them.
#pragma once

#include <string_view>

namespace orvane {

// The usage text, ending in a line end.
std::string_view UsageText();
// "orvane VERSION" and a line end; the version is the build's (CMake's project()).
std::string_view VersionText();

}  // namespace orvane
