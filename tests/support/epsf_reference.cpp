// SPDX-License-Identifier: MIT
// The plain EPSF reference used by the export tests.
#include "support/epsf_reference.h"

#include <cmath>
#include <cstdio>

namespace orvane::test {

namespace {

// Builds the expected text of an EPSF file in one string: header comments, two caption lines, the
// image operator, then the samples as wrapped hex digits. Add formats each piece and cuts it at
// 511 characters. EpsfReferenceTone turns a count into a grey level, and EpsfReferenceRgb starts
// from that level and switches channels off. Line ends stay plain until the last loop converts
// them.
template <typename... Args>
void Add(std::string& text, const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    text += line;
}

}  // namespace

int EpsfReferenceTone(int count, unsigned iter, bool inverse) {
    // The scale is rounded to float before the multiplication, and the truncation lets that show:
    // for iter 3 the float lies just below 254/3, so count 3 gives 253, not 254. iter must not be
    // zero.
    const float s = static_cast<float>(254.0 / iter);
    const long double exact = static_cast<long double>(count) * static_cast<long double>(s);
    // A count above iter can pass 255 and wraps: iter 2 and count 3 give 381, which becomes 125.
    const int v = static_cast<int>(std::trunc(exact)) % 256;
    return inverse ? 255 - v : v;
}

void EpsfReferenceRgb(int count, unsigned iter, int cmod, bool inverse, int rgb[3]) {
    const int v = EpsfReferenceTone(count, iter, inverse);
    // Indices 0, 7, 8 and 15 upwards match no case below and stay grey. Count 17 with cmod 16
    // gives index 1, which keeps only blue. cmod must not be zero.
    const int index = count % cmod;
    int r = v, g = v, b = v;
    if (index == 1 || index == 9) r = 0, g = 0;
    if (index == 2 || index == 10) r = 0, b = 0;
    if (index == 3 || index == 11) r = 0;
    if (index == 4 || index == 6 || index == 12) g = 0, b = 0;
    if (index == 5 || index == 13) g = 0;
    if (index == 14) b = 0;
    rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

std::string EpsfReference(const EpsfReferenceInput& in) {
    std::string t;
    t += "%!PS-Adobe-3.0 EPSF-3.0\n";
    // Text that goes through Add needs each percent sign doubled, so four print as two; text
    // appended directly is written as it stands.
    Add(t, "%%%%BoundingBox: 62 62 532 548\n");
    Add(t, "%%%%Title: (%s)\n", in.title.c_str());
    Add(t, "%%%%CreationDate:(%s)(%s)\n", in.date.c_str(), in.time.c_str());
    t += "%%EndComments\n";
    if (in.colour) {
        // The string holds one row of samples, at three bytes each in colour and one in grey.
        Add(t, "/col_strg  %i string def\n", 3 * in.PIXS);
    } else {
        Add(t, "/grey_strg  %i string def\n", in.PIXS);
    }
    t += "/Courier findfont 7 scalefont setfont\n";
    t += "62 541 moveto\n";
    t += in.SET == 0 ? "(MANDL ) show\n" : "(JULIA ) show\n";
    t += in.CALC == 0 ? "(FIX ) show\n" : "(FLO ) show\n";
    Add(t, "(Date:%s ) show\n", in.date.c_str());
    Add(t, "(ULCX:%+f ) show\n", (double)in.ULCX);
    Add(t, "(ULCY:%+f ) show\n", (double)in.ULCY);
    Add(t, "(LRCX:%+f ) show\n", (double)in.LRCX);
    Add(t, "(LRCY:%+f ) show\n", (double)in.LRCY);
    Add(t, "(SQSW:%f ) show\n", (double)in.SQSW);
    Add(t, "(MAGN:%.3f) show\n", (double)in.MAGN);
    t += "62 533 moveto\n";
    Add(t, "(PIXS:%d ) show\n", in.PIXS);
    Add(t, "(ITER:%d ) show\n", in.ITER);
    Add(t, "(COMP:%d ) show\n", in.COMP);
    Add(t, "(CMOD:%d ) show\n", in.CMOD);
    Add(t, "(CONX:%+f ) show\n", (double)in.CONX);
    Add(t, "(CONY:%+f ) show\n", (double)in.CONY);
    Add(t, "(INFL:%+f ) show\n", (double)in.INFL);
    // INFX counts steps of 1/65536. An INFX of 2184 prints as +0.033325, and ERFX is what INFL has
    // beyond that.
    Add(t, "(INFX:%+f ) show\n", in.INFX / std::pow(2.0, 16));
    Add(t, "(ERFX:%+f ) show\n", (double)in.INFL - in.INFX / std::pow(2.0, 16));
    t += "62 62 translate\n";
    Add(t, "470 470 scale\n");
    Add(t, "%i %i 8\n", in.PIXS, in.PIXS);
    // The negative height with the offset PIXS puts the first row of samples at the top of the
    // picture.
    Add(t, "[%i 0 0 -%i 0 %i]\n", in.PIXS, in.PIXS, in.PIXS);
    if (in.colour) {
        t += "{currentfile col_strg readhexstring pop} bind\n";
        t += "false 3\n";
        t += "colorimage\n";
    } else {
        t += "{currentfile grey_strg readhexstring pop} bind\n";
        t += "image\n";
    }
    // The counter starts at 1 and the break comes before a sample, so a line holds one sample less
    // than the limit: 12 in colour (72 digits) or 38 in grey (76 digits).
    const int limit = in.colour ? 13 : 39;
    int line_counter = 1;
    for (std::uint8_t c : in.samples) {
        if (line_counter == limit) {
            t += "\n";
            line_counter = 1;
        }
        if (in.colour) {
            int rgb[3];
            EpsfReferenceRgb(c, in.ITER, in.CMOD, in.inverse, rgb);
            Add(t, "%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
        } else {
            Add(t, "%02X", EpsfReferenceTone(c, in.ITER, in.inverse));
        }
        line_counter++;
    }
    t += "\nshowpage\n%%EOF";

    std::string file;
    for (char ch : t) {
        if (ch == '\n') file += '\r';
        file += ch;
    }
    return file;
}

}  // namespace orvane::test
