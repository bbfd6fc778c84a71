// SPDX-License-Identifier: MIT
// An EPSF file as the export must write it, built plainly and separately from the program's
// writer: each item of the file with its own printf format, each sample formatted on its own,
// and the line ends turned into CR LF at the very end. Tests compare exported files with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

struct EpsfReferenceInput {
    bool colour = false;
    bool inverse = false;
    std::string title;
    std::string date;  // MM/DD/YY
    std::string time;  // HH:MM:SS
    int SET = 0, CALC = 0;
    float ULCX = -2, ULCY = 2, LRCX = 2, LRCY = -2, SQSW = 4, MAGN = 1;
    int PIXS = 120;
    unsigned ITER = 150;
    int COMP = 4, CMOD = 16;
    float CONX = -1.3f, CONY = 0;
    float INFL = 4.0f / 120;
    std::int32_t INFX = 2184;
    std::vector<std::uint8_t> samples;  // buffer_size counts
};

std::string EpsfReference(const EpsfReferenceInput& in);

// The tone value of one count: trunc(count x s), s the float nearest 254 / ITER; inverted on
// request.
int EpsfReferenceTone(int count, unsigned iter, bool inverse);
// The red, green and blue values of one sample of a colour file.
void EpsfReferenceRgb(int count, unsigned iter, int cmod, bool inverse, int rgb[3]);

}  // namespace orvane::test
