// SPDX-License-Identifier: MIT
// The local time as text, "YYYY-MM-DD HH:MM:SS" (or with a T between date and time): what
// --clock takes and the browser page's ?clock= gives. The one parser of that text.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace orvane {

// The time of `text`, or none when it is not such a text or a field is out of its range.
std::optional<LocalTime> ParseClockText(std::string_view text);

}  // namespace orvane
