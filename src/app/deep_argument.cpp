// SPDX-License-Identifier: MIT
// --deep's value, a deep text or a file that holds one.
#include "app/deep_argument.h"

#include "files/command_line_path.h"
#include "render/deep_render.h"

namespace orvane {

std::optional<ViewPlace> ReadDeepArgument(Platform& platform, const std::string& argument,
                                          bool is_file, std::string& error) {
    DeepText text;
    if (is_file) {
        if (!ReadDeepFile(platform, CommandLinePath(platform, argument), text, error)) {
            return std::nullopt;
        }
    } else if (!ParseDeepTextOrLocation(argument, text, error)) {
        error = "bad value for --deep: " + error;
        return std::nullopt;
    }
    return ViewPlace::OfDeep(text, error);
}

}  // namespace orvane
