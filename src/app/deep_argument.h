// SPDX-License-Identifier: MIT
// --deep's value: a deep text, or a file a render reads one from (render/deep_render.h).
#pragma once

#include <optional>
#include <string>

#include "deepview/view_place.h"
#include "platform/platform.h"

namespace orvane {

// The place of --deep's value; nothing, with one line in `error` saying why.
std::optional<ViewPlace> ReadDeepArgument(Platform& platform, const std::string& argument,
                                          bool is_file, std::string& error);

}  // namespace orvane
