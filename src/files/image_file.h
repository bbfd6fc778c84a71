// The image file: a 187-byte little-endian header (banner, parameters, layout words and the
// calculation state), the screen block (the planar GetImage copy of the image area, opened by its
// width and height words) and the row block (IterBuffer rows 1 .. row, PIXS bytes each).
//
// One field table serves both directions, so the writer and the reader cannot drift apart. The
// reader trusts a file only as far as the buffers allow: a load reads the whole file into memory
// (ReadImageFile), checks it there (CheckImageFile: the header decoded into a scratch copy and
// checked against the buffers, the screen and the file's length) and only then lets any of it
// reach the live parameters, so a file that changes while it is read cannot cost the current
// picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

// Why a file with this header, screen block start and length cannot be loaded without breaking
// a limit of the program; empty when it can. Checked: fix_bits 16 (the program never changes
// it), PIXS 20 to 650, CMOD at least 1, row 0 to PIXS, the resume position inside the grid and
// the buffer, the layout words inside the screen (the box inside the text grid and two columns
// wide at least, panel_width at least 1, every panel line above the last text row), a screen
// block that fits the image area right of the panel and agrees with image_bytes, and a file long
// enough for the header, the block and the rows it announces. The reasons are short texts such
// as "bad fix_bits", "PIXS out of range", "file too short".
std::string_view ImageHeaderRefusal(const Params& params, const CalcState& calc,
                                    ScreenBlockStart block, const ScreenConfig& screen,
                                    long file_length);
// ImageHeaderRefusal(...) is empty.
bool ImageHeaderUsable(const Params& params, const CalcState& calc, ScreenBlockStart block,
                       const ScreenConfig& screen, long file_length);

// The longest image file the program can load on this screen (header, the largest screen block
// an image area can take, 650 x 650 rows); bytes beyond it are never needed.
std::size_t MaxImageFileBytes(const ScreenConfig& screen);

// A whole image file held in memory and accepted by CheckImageFile: its values and its blocks
// (views into the bytes that were checked).
struct ImageFileContents {
    // On the way in, the values of the fields a file does not carry (the current ones); on
    // acceptance, every header field holds the file's value.
    Params params;
    CalcState calc;
    ScreenBlockStart block;
    std::span<const std::uint8_t> screen_block;  // image_bytes bytes, the size words included
    std::span<const std::uint8_t> rows;          // row x PIXS bytes, row 1 first
};

// Checks a whole image file held in memory: the banner ("bad banner"), then the header as
// ImageHeaderRefusal does with the length of `file`. Empty when it can be loaded on `screen`:
// `contents` then holds its values and blocks. Otherwise the reason, and `contents` is unchanged.
std::string_view CheckImageFile(std::span<const std::uint8_t> file, const ScreenConfig& screen,
                                ImageFileContents& contents);

// Reads an open image file into `bytes`, whole (at most MaxImageFileBytes). Empty when it was
// read; otherwise why not ("file changed while read": its length or time changed between the
// first read and the last, as when another program truncates or extends it meanwhile). The pause
// point of test runs "load-header-read" lies between the header's read and the rest.
std::string_view ReadImageFile(Platform& platform, File& file, const ScreenConfig& screen,
                               std::vector<std::uint8_t>& bytes);

// Writes the 187 header bytes of the current state to `file`.
void WriteImageHeader(const Program& p, ReplacingFile& file);

// Reads the header and the screen block's size words from a file read piece by piece (the
// program's own loads use ReadImageFile and CheckImageFile). True when the banner matched and the
// header passed ImageHeaderUsable with the file's Size(): the fields then hold the file's values.
// False otherwise, and nothing of the program has changed.
bool ReadImageHeader(Program& p, File& file, ScreenBlockStart& block);

}  // namespace orvane
