// The image-file header: one table of fields (offset and member) drives both the writer and the
// reader; the checks that keep a loaded file inside the program's limits.
#include "files/image_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>

namespace orvane {

namespace {

// Calls `field(offset, member)` for every header field after the banner, in file order. The
// member's type fixes the width on disk (float32, int16, int32, uint8). Const and non-const
// records go through the same table.
template <class P, class C, class F>
void ForEachHeaderField(P& a, C& c, F&& field) {
    field(25, a.ULCX);
    field(29, a.LRCX);
    field(33, a.ULCY);
    field(37, a.LRCY);
    field(41, a.PIXS);
    field(43, a.COMP);
    field(45, a.ITER);
    field(46, a.SQSW);
    field(50, a.fix_bits);
    field(52, a.setup_altered);
    field(54, a.SET);
    field(56, a.CALC);
    field(58, a.text_colour);
    field(60, a.panel_width);
    field(62, a.first_row);
    field(64, a.mark_colour);
    field(66, a.box_background);
    field(70, a.win_top);
    field(72, a.win_left);
    field(74, a.win_bottom);
    field(76, a.win_right);
    field(78, a.CMOD);
    field(80, a.CONX);
    field(84, a.CONY);
    field(88, a.INFL);
    field(92, a.INFX);
    field(96, c.cur_x);
    field(100, c.row_y);
    field(104, c.zr);
    field(108, c.zi);
    field(112, c.zr2);
    field(116, c.zi2);
    field(120, c.cx_fix);
    field(124, c.cy_fix);
    field(128, c.zr_fix);
    field(132, c.zi_fix);
    field(136, c.zr2_fix);
    field(140, c.zi2_fix);
    field(144, c.comp_fix);
    field(148, c.two_fix);
    field(152, c.col);
    field(154, c.row);
    field(156, c.iter_count);
    field(157, a.MAGN);
    field(161, c.calc_done);
    field(163, c.resume_y);
    field(167, c.resume_x);
    field(171, c.resume_col);
    field(173, c.resume_row);
    field(175, c.pixel_count);
    field(179, c.resume_index);
    field(183, c.image_bytes);
}

// The unsigned integer of the same width, through which a field is moved byte by byte.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>;

template <class T>
void Store(std::uint8_t* out, T value) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    const auto bits = std::bit_cast<Bits<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T Load(const std::uint8_t* in) {
    Bits<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<Bits<T>>(bits | (Bits<T>(in[i]) << (8 * i)));
    return std::bit_cast<T>(bits);
}

}  // namespace

ImageHeaderBytes EncodeImageHeader(const Params& params, const CalcState& calc) {
    ImageHeaderBytes bytes{};
    std::memcpy(bytes.data(), kImageBanner.data(), kImageBanner.size());  // the zero byte follows
    ForEachHeaderField(params, calc, [&](int offset, auto value) { Store(&bytes[offset], value); });
    return bytes;
}

void DecodeImageHeader(const ImageHeaderBytes& bytes, Params& params, CalcState& calc) {
    ForEachHeaderField(params, calc, [&](int offset, auto& member) {
        member = Load<std::remove_reference_t<decltype(member)>>(&bytes[offset]);
    });
}

bool BannerMatches(const ImageHeaderBytes& bytes) {
    return std::memcmp(bytes.data(), kImageBanner.data(), kImageBanner.size()) == 0 &&
           bytes[kImageBanner.size()] == 0;
}

std::int64_t ScreenBlockBytes(std::int64_t w, std::int64_t h) {
    return 4 + h * 4 * ((w + 7) / 8);
}

namespace {
// The last panel line a panel screen writes (the second line of the credit block).
constexpr int kLastPanelLine = 26;
}  // namespace

std::string_view ImageHeaderRefusal(const Params& a, const CalcState& c, ScreenBlockStart block,
                                    const ScreenConfig& screen, long file_length) {
    auto within = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
        return v >= lo && v <= hi;
    };
    // The engines' 16.16 format: another value breaks comp_fix of every later picture.
    if (a.fix_bits != 16) return "bad fix_bits";
    // The buffers: PIXS as alter mode bounds it, a colour modulus the engines can divide by, and
    // a resume position from which the rest of the scan stays inside PIXS x PIXS bytes.
    const std::int64_t pixs = a.PIXS;
    if (!within(pixs, 20, 650)) return "PIXS out of range";
    if (a.CMOD < 1) return "CMOD out of range";
    const std::int64_t cells = pixs * pixs;
    if (!within(c.row, 0, pixs)) return "row out of range";
    if (!within(c.resume_row, 1, pixs + 1) || !within(c.resume_col, 1, pixs + 1) ||
        !within(c.pixel_count, 0, cells)) {
        return "resume position out of range";
    }
    // The engine writes one byte per remaining sample from resume_index on, so resume_index may
    // not stand beyond the grid position it resumes at.
    const std::int64_t grid_pos = (c.resume_row - 1) * pixs + (c.resume_col - 1);
    if (!within(c.resume_index, 0, std::min(cells, grid_pos)))
        return "resume position out of range";
    // The panel must fit the text grid (the box two columns wide at least, every panel line on
    // the screen) and leave an image area.
    if (!within(a.win_top, 1, screen.text_rows) || !within(a.win_left, 1, screen.text_cols - 1) ||
        !within(a.win_right, a.win_left + 1, screen.text_cols) ||
        !within(a.first_row, 1, screen.text_rows - kLastPanelLine) ||
        !within(a.panel_width, 1, screen.screen_width - 3)) {
        return "layout outside the screen";
    }
    // The screen block: as wide and high as its words say, inside the image area it goes back to.
    const std::int64_t area_w = screen.screen_width - (a.panel_width + 2);
    const std::int64_t area_h = screen.screen_height - 5;
    if (!within(block.w, 1, area_w) || !within(block.h, 1, area_h)) {
        return "screen block out of range";
    }
    if (c.image_bytes != ScreenBlockBytes(block.w, block.h)) return "image_bytes out of range";
    // And the file holds everything it announces.
    const std::int64_t needed =
        static_cast<std::int64_t>(kImageHeaderBytes) + c.image_bytes + c.row * pixs;
    if (file_length < needed) return "file too short";
    return {};
}

bool ImageHeaderUsable(const Params& a, const CalcState& c, ScreenBlockStart block,
                       const ScreenConfig& screen, long file_length) {
    return ImageHeaderRefusal(a, c, block, screen, file_length).empty();
}

std::size_t MaxImageFileBytes(const ScreenConfig& screen) {
    // The widest image area is the one right of a panel one pixel wide.
    const std::int64_t block = ScreenBlockBytes(std::max(screen.screen_width - 3, 0),
                                                std::max(screen.screen_height - 5, 0));
    return kImageHeaderBytes + static_cast<std::size_t>(block) + 650u * 650u;
}

namespace {
constexpr std::size_t kSizeWordBytes = 4;
}  // namespace

std::string_view CheckImageFile(std::span<const std::uint8_t> file, const ScreenConfig& screen,
                                ImageFileContents& contents) {
    if (file.size() < kImageHeaderBytes) return "file too short";
    ImageHeaderBytes bytes{};
    std::memcpy(bytes.data(), file.data(), bytes.size());
    if (!BannerMatches(bytes)) return "bad banner";
    if (file.size() < kImageHeaderBytes + kSizeWordBytes) return "file too short";
    const std::uint8_t* words = file.data() + kImageHeaderBytes;
    const ScreenBlockStart block{Load<std::uint16_t>(&words[0]), Load<std::uint16_t>(&words[2])};
    Params params = contents.params;
    CalcState calc = contents.calc;
    DecodeImageHeader(bytes, params, calc);
    const long length = static_cast<long>(std::min<std::size_t>(file.size(), LONG_MAX));
    if (std::string_view why = ImageHeaderRefusal(params, calc, block, screen, length);
        !why.empty()) {
        return why;
    }
    const std::size_t screen_bytes = static_cast<std::size_t>(calc.image_bytes);
    const std::size_t row_bytes = static_cast<std::size_t>(calc.row) * params.PIXS;
    contents.params = params;
    contents.calc = calc;
    contents.block = block;
    contents.screen_block = file.subspan(kImageHeaderBytes, screen_bytes);
    contents.rows = file.subspan(kImageHeaderBytes + screen_bytes, row_bytes);
    return {};
}

std::string_view ReadImageFile(Platform& platform, File& file, const ScreenConfig& screen,
                               std::vector<std::uint8_t>& bytes) {
    const std::size_t most = MaxImageFileBytes(screen);
    // Only what the file holds is read and kept: most files are far shorter than the longest.
    bytes.clear();
    if (const long length = file.Size(); length > 0) {
        bytes.reserve(std::min(most, static_cast<std::size_t>(length)));
    }
    std::uint8_t chunk[16384];
    bool header_read = false;
    while (bytes.size() < most) {
        // The header and its size words first, on their own, for the pause point between.
        const std::size_t want = header_read ? std::min(sizeof chunk, most - bytes.size())
                                             : kImageHeaderBytes + kSizeWordBytes;
        const std::size_t got = file.Read(chunk, want);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (!header_read) {
            header_read = true;
            platform.PausePoint("load-header-read");
        }
        if (got == 0) break;
    }
    if (file.ChangedSinceOpen()) return "file changed while read";
    return {};
}

void WriteImageHeader(const Program& p, ReplacingFile& file) {
    const ImageHeaderBytes bytes = EncodeImageHeader(p.params, p.calc);
    file.Write(bytes.data(), bytes.size());
}

bool ReadImageHeader(Program& p, File& file, ScreenBlockStart& block) {
    ImageHeaderBytes bytes{};
    if (file.Read(bytes.data(), bytes.size()) != bytes.size() || !BannerMatches(bytes))
        return false;
    std::uint8_t words[4];
    if (file.Read(words, sizeof words) != sizeof words) return false;
    const ScreenBlockStart start{Load<std::uint16_t>(&words[0]), Load<std::uint16_t>(&words[2])};
    // A scratch copy: the live state changes only once the whole header has passed.
    Params params = p.params;
    CalcState calc = p.calc;
    DecodeImageHeader(bytes, params, calc);
    if (!ImageHeaderUsable(params, calc, start, p.screen_config, file.Size())) return false;
    p.params = params;
    p.calc = calc;
    block = start;
    return true;
}

}  // namespace orvane
