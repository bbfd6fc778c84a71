// SPDX-License-Identifier: MIT
// The two kinds of EPSF file, grey levels and colour, as data: everything in which they differ
// is in this table; the dialogue and the file writer are shared.
#pragma once

#include <string_view>

namespace orvane {

struct EpsfVariant {
    std::string_view panel_title;   // panel line 0
    std::string_view panel_second;  // panel line 2
    // The PostScript string that receives one row of samples: a printf format taking its
    // length, which is string_bytes_per_sample x PIXS.
    const char* string_definition;
    int string_bytes_per_sample;
    std::string_view data_source;     // the procedure that reads the hex data
    std::string_view image_operator;  // the lines after it, ending in the image operator
    bool colour;                      // six hex digits a sample by the colour table, else two
    int samples_per_line;             // of the hex data
};

inline constexpr EpsfVariant kGreyEpsf = {
    "   B/W SAVE",
    " Save B/W",
    "/grey_strg  %i string def\n",
    1,
    "{currentfile grey_strg readhexstring pop} bind\n",
    "image\n",
    false,
    38,
};

inline constexpr EpsfVariant kColourEpsf = {
    "  COLOR SAVE",
    " Save Color",
    "/col_strg  %i string def\n",
    3,
    "{currentfile col_strg readhexstring pop} bind\n",
    "false 3\ncolorimage\n",
    true,
    12,
};

}  // namespace orvane
