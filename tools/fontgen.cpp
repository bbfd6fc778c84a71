// SPDX-License-Identifier: MIT
// Build-time converter: reads an 8 x 16 code page 437 PCF bitmap font (plain or gzip-compressed)
// and writes a C++ source holding its 256 glyphs, so the program carries the font as data.
//
// Usage: fontgen FONT.pcf[.gz] OUT.cpp
//
// Output: `orvane::kFontGlyphs[256][16]`, indexed by the font's own code (0..255), 16 rows per
// glyph, top row first, bit 7 = leftmost pixel. Each glyph is placed in the cell by its metrics
// (baseline at the font ascent, left edge at the origin). Codes the font lacks come out blank.
// Anything that does not fit the 8 x 16 cell stops the build rather than being cut off quietly.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kGlyphCount = 256;

// Table types of the table of contents.
constexpr std::uint32_t kPcfProperties = 1u << 0;
constexpr std::uint32_t kPcfAccelerators = 1u << 1;
constexpr std::uint32_t kPcfMetrics = 1u << 2;
constexpr std::uint32_t kPcfBitmaps = 1u << 3;
constexpr std::uint32_t kPcfBdfEncodings = 1u << 5;
constexpr std::uint32_t kPcfBdfAccelerators = 1u << 8;

// Format word of each table.
constexpr std::uint32_t kFormatMask = 0xffffff00u;
constexpr std::uint32_t kDefaultFormat = 0x000;
constexpr std::uint32_t kAccelWithInkBounds = 0x100;
constexpr std::uint32_t kCompressedMetrics = 0x100;
constexpr std::uint32_t kGlyphPadMask = 3u;       // rows padded to 1 << n bytes
constexpr std::uint32_t kByteOrderMsb = 1u << 2;  // multi-byte values most significant first
constexpr std::uint32_t kBitOrderMsb = 1u << 3;   // leftmost pixel in the high bit
constexpr int kScanUnitShift = 4;                 // bitmap words of 1 << n bytes
constexpr std::uint32_t kScanUnitMask = 3u << kScanUnitShift;

constexpr std::uint16_t kNoGlyph = 0xffff;

struct Metrics {
    int left_bearing = 0;
    int right_bearing = 0;
    int width = 0;
    int ascent = 0;
    int descent = 0;
};

struct TocEntry {
    std::uint32_t type = 0;
    std::uint32_t format = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    // gzread passes an uncompressed file through unchanged, so both forms are accepted.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) Fail("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    for (;;) {
        int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            gzclose(file);
            Fail("cannot read " + path);
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    gzclose(file);
    return data;
}

// Bounds-checked reads at a position, in the byte order of the table being read.
class Reader {
  public:
    Reader(const std::vector<std::uint8_t>& data, std::size_t pos, bool msb_first)
        : data_(data), pos_(pos), msb_first_(msb_first) {}

    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
    void Skip(std::size_t n) {
        Need(n);
        pos_ += n;
    }
    std::size_t Pos() const { return pos_; }

  private:
    void Need(std::size_t n) const {
        if (pos_ > data_.size() || data_.size() - pos_ < n) Fail("font file is truncated");
    }
    std::uint64_t Unsigned(int n) {
        Need(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            int k = msb_first_ ? i : n - 1 - i;
            v = (v << 8) | data_[pos_ + static_cast<std::size_t>(k)];
        }
        pos_ += static_cast<std::size_t>(n);
        return v;
    }

    const std::vector<std::uint8_t>& data_;
    std::size_t pos_;
    bool msb_first_;
};

class PcfFont {
  public:
    explicit PcfFont(std::vector<std::uint8_t> data) : data_(std::move(data)) { ReadToc(); }

    // The table's format word (always stored least significant byte first) and a reader placed
    // just after it, in the table's own byte order.
    Reader OpenTable(std::uint32_t type, std::uint32_t& format) const {
        const TocEntry* entry = Find(type);
        if (entry == nullptr) Fail("font has no table of type " + std::to_string(type));
        Reader lsb(data_, entry->offset, false);
        format = lsb.U32();
        return Reader(data_, entry->offset + 4, (format & kByteOrderMsb) != 0);
    }
    bool Has(std::uint32_t type) const { return Find(type) != nullptr; }
    const std::vector<std::uint8_t>& Data() const { return data_; }

  private:
    void ReadToc() {
        Reader r(data_, 0, false);
        if (r.U8() != 1 || r.U8() != 'f' || r.U8() != 'c' || r.U8() != 'p')
            Fail("not a PCF font file");
        std::uint32_t count = r.U32();
        if (count > 64) Fail("implausible PCF table count");
        for (std::uint32_t i = 0; i < count; ++i) {
            TocEntry e;
            e.type = r.U32();
            e.format = r.U32();
            e.size = r.U32();
            e.offset = r.U32();
            // Only the start is checked: some writers round the recorded size of the last table
            // up beyond the end of the file. Every read is bounds-checked anyway.
            if (e.offset >= data_.size()) Fail("PCF table lies outside the file");
            toc_.push_back(e);
        }
    }
    const TocEntry* Find(std::uint32_t type) const {
        for (const TocEntry& e : toc_)
            if (e.type == type) return &e;
        return nullptr;
    }

    std::vector<std::uint8_t> data_;
    std::vector<TocEntry> toc_;
};

Metrics ReadMetric(Reader& r, bool compressed) {
    Metrics m;
    if (compressed) {
        m.left_bearing = r.U8() - 0x80;
        m.right_bearing = r.U8() - 0x80;
        m.width = r.U8() - 0x80;
        m.ascent = r.U8() - 0x80;
        m.descent = r.U8() - 0x80;
    } else {
        m.left_bearing = r.I16();
        m.right_bearing = r.I16();
        m.width = r.I16();
        m.ascent = r.I16();
        m.descent = r.I16();
        r.U16();  // attributes
    }
    return m;
}

std::vector<Metrics> ReadMetrics(const PcfFont& font) {
    std::uint32_t format = 0;
    Reader r = font.OpenTable(kPcfMetrics, format);
    bool compressed = (format & kFormatMask) == kCompressedMetrics;
    if (!compressed && (format & kFormatMask) != kDefaultFormat) Fail("unknown PCF metrics format");
    std::uint32_t count = compressed ? r.U16() : r.U32();
    std::vector<Metrics> metrics;
    for (std::uint32_t i = 0; i < count; ++i) metrics.push_back(ReadMetric(r, compressed));
    return metrics;
}

// The string value of property `name` (FONT, COPYRIGHT, NOTICE...), empty when absent.
std::string ReadStringProperty(const PcfFont& font, const std::string& name) {
    if (!font.Has(kPcfProperties)) return "";
    std::uint32_t format = 0;
    Reader r = font.OpenTable(kPcfProperties, format);
    if ((format & kFormatMask) != kDefaultFormat) Fail("unknown PCF properties format");
    std::uint32_t count = r.U32();
    if (count > 4096) Fail("implausible PCF property count");
    struct Property {
        std::uint32_t name;
        bool is_string;
        std::uint32_t value;
    };
    std::vector<Property> props;
    for (std::uint32_t i = 0; i < count; ++i) {
        Property p;
        p.name = r.U32();
        p.is_string = r.U8() != 0;
        p.value = r.U32();
        props.push_back(p);
    }
    if (count % 4 != 0) r.Skip(4 - count % 4);
    std::uint32_t strings_size = r.U32();
    std::size_t strings = r.Pos();
    r.Skip(strings_size);
    auto string_at = [&](std::uint32_t offset) {
        std::string s;
        for (std::size_t i = offset; i < strings_size && font.Data()[strings + i] != 0; ++i)
            s += static_cast<char>(font.Data()[strings + i]);
        return s;
    };
    for (const Property& p : props)
        if (p.is_string && string_at(p.name) == name) return string_at(p.value);
    return "";
}

// Font ascent and descent: the baseline sits `ascent` rows below the top of the cell.
void ReadFontExtent(const PcfFont& font, int& ascent, int& descent) {
    std::uint32_t type = font.Has(kPcfBdfAccelerators) ? kPcfBdfAccelerators : kPcfAccelerators;
    std::uint32_t format = 0;
    Reader r = font.OpenTable(type, format);
    std::uint32_t kind = format & kFormatMask;
    if (kind != kDefaultFormat && kind != kAccelWithInkBounds)
        Fail("unknown PCF accelerator format");
    r.Skip(8);  // noOverlap .. drawDirection, padding
    ascent = r.I32();
    descent = r.I32();
}

// Glyph index of each code 0..255, or kNoGlyph.
std::vector<std::uint16_t> ReadEncoding(const PcfFont& font) {
    std::uint32_t format = 0;
    Reader r = font.OpenTable(kPcfBdfEncodings, format);
    if ((format & kFormatMask) != kDefaultFormat) Fail("unknown PCF encoding format");
    int min_byte2 = r.I16();
    int max_byte2 = r.I16();
    int min_byte1 = r.I16();
    int max_byte1 = r.I16();
    r.I16();  // default char: a missing code shows blank instead
    if (max_byte2 < min_byte2 || max_byte1 < min_byte1) Fail("empty PCF encoding table");
    int columns = max_byte2 - min_byte2 + 1;
    int rows = max_byte1 - min_byte1 + 1;
    std::vector<std::uint16_t> table;
    for (int i = 0; i < columns * rows; ++i) table.push_back(r.U16());

    std::vector<std::uint16_t> index(kGlyphCount, kNoGlyph);
    // Single-byte codes have byte1 = 0.
    if (min_byte1 > 0) return index;
    for (int code = 0; code < kGlyphCount; ++code) {
        if (code < min_byte2 || code > max_byte2) continue;
        index[static_cast<std::size_t>(code)] =
            table[static_cast<std::size_t>((0 - min_byte1) * columns + (code - min_byte2))];
    }
    return index;
}

struct Bitmaps {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> data;  // normalised: leftmost pixel in the high bit of each byte
    int row_pad = 1;                 // bytes each row is padded to
    std::size_t swap_unit = 1;       // bytes reversed in each unit of a glyph's bitmap
};

Bitmaps ReadBitmaps(const PcfFont& font) {
    std::uint32_t format = 0;
    Reader r = font.OpenTable(kPcfBitmaps, format);
    if ((format & kFormatMask) != kDefaultFormat) Fail("unknown PCF bitmap format");
    Bitmaps b;
    std::uint32_t count = r.U32();
    if (count > 65536) Fail("implausible PCF glyph count");
    for (std::uint32_t i = 0; i < count; ++i) b.offsets.push_back(r.U32());
    std::uint32_t sizes[4];
    for (std::uint32_t& s : sizes) s = r.U32();
    std::uint32_t pad_index = format & kGlyphPadMask;
    b.row_pad = 1 << pad_index;
    std::uint32_t size = sizes[pad_index];
    std::size_t start = r.Pos();
    r.Skip(size);
    b.data.assign(font.Data().begin() + static_cast<std::ptrdiff_t>(start),
                  font.Data().begin() + static_cast<std::ptrdiff_t>(start + size));

    // Pixels inside a byte follow the bit order; bring them to "leftmost pixel in the high bit".
    if ((format & kBitOrderMsb) == 0) {
        for (std::uint8_t& byte : b.data) {
            std::uint8_t v = 0;
            for (int i = 0; i < 8; ++i)
                if (byte & (1u << i)) v = static_cast<std::uint8_t>(v | (0x80u >> i));
            byte = v;
        }
    }
    // Each glyph's bitmap is a run of scan units, and the bytes inside a unit are stored in the
    // byte order. When that differs from the bit order the bytes of every unit are reversed.
    std::size_t unit = std::size_t{1} << ((format & kScanUnitMask) >> kScanUnitShift);
    b.swap_unit = ((format & kBitOrderMsb) != 0) != ((format & kByteOrderMsb) != 0) ? unit : 1;
    // With units wider than the row padding a glyph need not hold whole units, and writers
    // disagree on where such units start.
    if (b.swap_unit > static_cast<std::size_t>(b.row_pad))
        Fail(
            "PCF bitmaps with byte-swapped scan units wider than the row padding are not "
            "supported");
    return b;
}

using Glyph = std::array<std::uint8_t, kCellHeight>;

void PlaceGlyph(const Metrics& m, const Bitmaps& b, std::uint16_t index, int font_ascent, int code,
                Glyph& out) {
    int ink_width = m.right_bearing - m.left_bearing;
    int ink_height = m.ascent + m.descent;
    if (ink_width <= 0 || ink_height <= 0) return;  // a glyph with no ink, e.g. the space
    int row_bytes = (ink_width + 7) / 8;
    row_bytes = (row_bytes + b.row_pad - 1) / b.row_pad * b.row_pad;
    std::size_t glyph_bytes =
        static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(ink_height);
    std::size_t offset = b.offsets[index];
    if (offset > b.data.size() || b.data.size() - offset < glyph_bytes)
        Fail("bitmap of code " + std::to_string(code) + " lies outside the bitmap table");
    auto byte_at = [&](std::size_t i) {
        std::size_t u = b.swap_unit;
        // The units are counted from the glyph's start; a trailing part unit stays as it is.
        if (u > 1 && i / u * u + u <= glyph_bytes) i = i / u * u + (u - 1 - i % u);
        return b.data[offset + i];
    };
    for (int y = 0; y < ink_height; ++y) {
        for (int x = 0; x < ink_width; ++x) {
            std::uint8_t byte = byte_at(static_cast<std::size_t>(y * row_bytes + x / 8));
            if ((byte & (0x80u >> (x % 8))) == 0) continue;
            int cell_x = m.left_bearing + x;
            int cell_y = font_ascent - m.ascent + y;
            if (cell_x < 0 || cell_x >= kCellWidth || cell_y < 0 || cell_y >= kCellHeight)
                Fail("glyph of code " + std::to_string(code) + " does not fit the 8 x 16 cell");
            out[static_cast<std::size_t>(cell_y)] = static_cast<std::uint8_t>(
                out[static_cast<std::size_t>(cell_y)] | (0x80u >> cell_x));
        }
    }
}

// Keeps a property value on one comment line whatever it holds.
std::string CommentSafe(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '\n' || c == '\r' || c == '\\') ? ' ' : c;
    return out;
}

void WriteSource(const std::string& path, const std::string& font_path, const PcfFont& font,
                 const std::vector<Glyph>& glyphs) {
    std::ofstream out(path, std::ios::binary);
    if (!out) Fail("cannot write " + path);
    out << "// Generated by tools/fontgen from " << CommentSafe(font_path) << ". Do not edit.\n";
    for (const char* name : {"FONT", "COPYRIGHT", "NOTICE"}) {
        std::string value = ReadStringProperty(font, name);
        if (!value.empty()) out << "// " << CommentSafe(value) << "\n";
    }
    out << "#include <cstdint>\n\n"
        << "namespace orvane {\n\n"
        << "extern const std::uint8_t kFontGlyphs[256][16];\n"
        << "const std::uint8_t kFontGlyphs[256][16] = {\n";
    char hex[8];
    for (int code = 0; code < kGlyphCount; ++code) {
        out << "    {";
        for (int row = 0; row < kCellHeight; ++row) {
            std::snprintf(hex, sizeof hex, "0x%02x",
                          glyphs[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)]);
            out << hex << (row + 1 < kCellHeight ? ", " : "");
        }
        out << "},  // " << code << "\n";
    }
    out << "};\n\n}  // namespace orvane\n";
    out.close();
    if (!out) Fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen FONT.pcf[.gz] OUT.cpp\n");
        return 2;
    }
    try {
        PcfFont font(ReadWholeFile(argv[1]));
        int ascent = 0;
        int descent = 0;
        ReadFontExtent(font, ascent, descent);
        if (ascent + descent != kCellHeight)
            Fail("font is " + std::to_string(ascent + descent) + " pixels high, the cell needs 16");
        std::vector<Metrics> metrics = ReadMetrics(font);
        std::vector<std::uint16_t> encoding = ReadEncoding(font);
        Bitmaps bitmaps = ReadBitmaps(font);
        if (bitmaps.offsets.size() != metrics.size())
            Fail("PCF metrics and bitmaps disagree on the glyph count");

        std::vector<Glyph> glyphs(kGlyphCount, Glyph{});
        for (int code = 0; code < kGlyphCount; ++code) {
            std::uint16_t index = encoding[static_cast<std::size_t>(code)];
            if (index == kNoGlyph) continue;
            if (index >= metrics.size())
                Fail("encoding of code " + std::to_string(code) + " names no glyph");
            PlaceGlyph(metrics[index], bitmaps, index, ascent, code,
                       glyphs[static_cast<std::size_t>(code)]);
        }
        WriteSource(argv[2], argv[1], font, glyphs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontgen: %s: %s\n", argv[1], e.what());
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
