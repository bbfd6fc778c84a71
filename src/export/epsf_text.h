// SPDX-License-Identifier: MIT
// The text of an EPSF file: header comments, the two lines of parameters, the image set-up, the
// samples of the iteration buffer in hex and the trailer, every line end a CR LF and none after
// the final "%%EOF". The text is handed out in pieces of about 64 KiB, so that even the largest
// picture (2.5 MB in colour) costs a few large writes and never a copy of the whole file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/params.h"
#include "export/epsf_variant.h"
#include "platform/platform.h"

namespace orvane {

enum class EpsfTone { Normal, Inverse };

struct EpsfContent {
    const Params& params;
    std::span<const std::uint8_t> samples;  // iteration counts, top row first
    EpsfTone tone;
    std::string_view title;  // the file name as typed
    std::string_view date;   // "MM/DD/YY"
    std::string_view time;   // "HH:MM:SS"
};

// "MM/DD/YY" and "HH:MM:SS", each field two digits with a leading zero.
std::string EpsfDate(const LocalTime& t);
std::string EpsfTime(const LocalTime& t);

// Calls `emit` with consecutive pieces of the file text; their concatenation is the file.
void WriteEpsfText(const EpsfVariant& variant, const EpsfContent& content,
                   const std::function<void(std::string_view)>& emit);

}  // namespace orvane
