// The image file: a 187-byte little-endian header (banner, parameters, layout words and the
// calculation state), the screen block (the planar GetImage copy of the image area, opened by its
// width and height words) and the row block (IterBuffer rows 1 .. row, PIXS bytes each).
//
// One field table serves both directions, so the writer and the reader cannot drift apart. The
// reader trusts a file only as far as the buffers allow: a header is decoded into a scratch copy
// and checked against the buffers, the screen and the file's length before any of it reaches the
// live parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/program.h"
#include "files/replacing_file.h"

namespace orvane {

inline constexpr std::size_t kImageHeaderBytes = 187;
// The 24 characters of the banner; a zero byte follows them in the file.
inline constexpr std::string_view kImageBanner = "Orvane Image Version 1.1";

using ImageHeaderBytes = std::array<std::uint8_t, kImageHeaderBytes>;

// The width and height words that open the screen block. The reader has consumed them from the
// file already; LoadImageBody puts them back in front of the block.
struct ScreenBlockStart {
    std::uint16_t w = 0;
    std::uint16_t h = 0;
};

// The header bytes for these values: banner, then every field at its offset.
ImageHeaderBytes EncodeImageHeader(const Params& params, const CalcState& calc);
// The fields at offsets 25 to 186 into `params` and `calc`; other fields are left alone. The
// banner is not looked at.
void DecodeImageHeader(const ImageHeaderBytes& bytes, Params& params, CalcState& calc);
// True when the first 25 bytes are the banner and its zero byte.
bool BannerMatches(const ImageHeaderBytes& bytes);

// Bytes of a screen block of w x h pixels: 4 + h x 4 x ceil(w / 8).
std::int64_t ScreenBlockBytes(std::int64_t w, std::int64_t h);

// True when a file with this header, screen block start and length can be loaded without
// breaking a limit of the program: PIXS 20 to 650, CMOD at least 1, row 0 to PIXS, the resume
// position inside the grid and the buffer, the layout words inside the screen, a screen block
// that fits the image area and agrees with image_bytes, and a file long enough for the header,
// the block and the rows it announces.
bool ImageHeaderUsable(const Params& params, const CalcState& calc, ScreenBlockStart block,
                       const ScreenConfig& screen, long file_length);

// Writes the 187 header bytes of the current state to `file`.
void WriteImageHeader(const Program& p, ReplacingFile& file);

// Reads the header and the screen block's size words. True when the banner matched and the
// header passed ImageHeaderUsable: the fields then hold the file's values. False otherwise, and
// nothing of the program has changed.
bool ReadImageHeader(Program& p, File& file, ScreenBlockStart& block);

}  // namespace orvane
