// Writes the starting corpus of the image-file fuzz target into the directory given: small,
// valid image files that the fuzzer mutates into hostile ones. Complete and interrupted pictures
// (one stopped after the last sample of a row), another layout, one with spare bytes at its end,
// and a picture saved at every `row` from 0 to PIXS, in each SET and CALC, so that every engine
// resumes from a file.
#include <cstdio>
#include <string>
#include <vector>

#include "core/params.h"
#include "files/image_file.h"

namespace {

using namespace orvane;

struct Seed {
    const char* name;
    std::int16_t pixs;
    std::int16_t row;  // rows in the file; PIXS for a complete picture
    int resume_col;
    std::uint16_t w, h;
    std::int16_t panel_width;
    int padding;  // bytes after the rows, so that a mutated header finds the length it asks for
    std::int16_t set = 0, calc = 0;
    float cony = 0.0f;  // a Julia constant off the real axis takes the loops' other path
};

bool WriteSeed(const std::string& dir, const Seed& s) {
    Params a;
    CalcState c;
    a.PIXS = s.pixs;
    a.panel_width = s.panel_width;
    a.SET = s.set, a.CALC = s.calc;
    a.CONY = s.cony;
    a.INFL = a.SQSW / static_cast<float>(s.pixs);
    c.row = s.row;
    // A complete picture keeps the resume fields of the start; an interrupted one stops at
    // (row, resume_col).
    c.calc_done = s.row == s.pixs && s.resume_col == 1 ? 1 : 0;
    c.resume_row = c.calc_done || s.row == 0 ? 1 : s.row;
    c.resume_col = static_cast<std::int16_t>(s.resume_col);
    c.resume_index = c.pixel_count = (c.resume_row - 1) * s.pixs + (s.resume_col - 1);
    if (c.calc_done) c.pixel_count = s.pixs * s.pixs;
    c.image_bytes = static_cast<std::int32_t>(ScreenBlockBytes(s.w, s.h));
    const ImageHeaderBytes header = EncodeImageHeader(a, c);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    std::vector<std::uint8_t> block(static_cast<std::size_t>(c.image_bytes), 0);
    block[0] = s.w & 0xFF, block[1] = s.w >> 8, block[2] = s.h & 0xFF, block[3] = s.h >> 8;
    for (std::size_t i = 4; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 37);
    bytes.insert(bytes.end(), block.begin(), block.end());
    for (int i = 0; i < s.row * s.pixs; ++i)
        bytes.push_back(static_cast<std::uint8_t>(1 + i % 150));
    bytes.resize(bytes.size() + static_cast<std::size_t>(s.padding), 0);
    std::FILE* f = std::fopen((dir + "/" + s.name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const Seed seeds[] = {
        {"complete.orv", 20, 20, 1, 16, 3, 160, 0},     {"interrupted.orv", 20, 5, 8, 9, 2, 160, 0},
        {"row_end.orv", 24, 3, 25, 8, 1, 160, 0},       {"nothing_yet.orv", 30, 0, 1, 8, 1, 160, 0},
        {"narrow_panel.orv", 20, 2, 1, 40, 4, 100, 0},  {"padded.orv", 20, 10, 1, 8, 2, 160, 3000},
        {"near_the_end.orv", 20, 20, 10, 8, 2, 160, 0},
    };
    std::vector<Seed> all(std::begin(seeds), std::end(seeds));
    // Every row of a 20 x 20 picture, stopped at a different column each time, in the four
    // engines in turn (the Julia ones half on the real axis, half off it).
    constexpr std::int16_t kPixs = 20;
    std::vector<std::string> names;
    names.reserve(kPixs + 1);  // the seeds point into it
    for (std::int16_t row = 0; row <= kPixs; ++row) {
        const std::int16_t set = row % 2, calc = (row / 2) % 2;
        names.push_back("row_" + std::to_string(row) + "_set" + std::to_string(set) + "_calc" +
                        std::to_string(calc) + ".orv");
        const int resume_col = row == 0 ? 1 : 1 + (row * 7) % (kPixs + 1);
        Seed s{names.back().c_str(), kPixs, row, resume_col, 12, 2, 160, 0};
        s.set = set, s.calc = calc;
        s.cony = set == 1 && (row / 4) % 2 == 1 ? 0.25f : 0.0f;
        all.push_back(s);
    }
    for (const Seed& s : all) {
        if (!WriteSeed(argv[1], s)) {
            std::fprintf(stderr, "cannot write %s in %s\n", s.name, argv[1]);
            return 1;
        }
    }
    return 0;
}
