// SPDX-License-Identifier: MIT
// Building the EPSF text. The hex digits of every possible count are worked out once per file,
// so the loop over up to 422,500 samples only copies two or six characters each.
#include "export/epsf_text.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace orvane {

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Collects the text and passes it on in pieces of about kPieceSize bytes.
class PieceWriter {
  public:
    explicit PieceWriter(const std::function<void(std::string_view)>& emit) : emit_(emit) {
        buffer_.reserve(kPieceSize + 512);
    }

    // Text as a text-mode file writes it: every '\n' becomes CR LF.
    void Text(std::string_view text) {
        for (char ch : text) {
            if (ch == '\n') buffer_ += '\r';
            buffer_ += ch;
        }
        EmitWhenFull();
    }

    // printf-style, then as Text.
    __attribute__((format(printf, 2, 3))) void Format(const char* format, ...) {
        char small[256];
        std::va_list args;
        va_start(args, format);
        std::va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(small, sizeof small, format, args);
        va_end(args);
        if (n < 0) {
            va_end(again);
            return;
        }
        if (static_cast<std::size_t>(n) < sizeof small) {
            Text(std::string_view(small, static_cast<std::size_t>(n)));
        } else {
            std::string large(static_cast<std::size_t>(n) + 1, '\0');
            std::vsnprintf(large.data(), large.size(), format, again);
            large.resize(static_cast<std::size_t>(n));
            Text(large);
        }
        va_end(again);
    }

    // Bytes as they stand.
    void Raw(const char* data, std::size_t n) {
        buffer_.append(data, n);
        EmitWhenFull();
    }

    void Finish() {
        if (!buffer_.empty()) emit_(buffer_);
        buffer_.clear();
    }

  private:
    void EmitWhenFull() {
        if (buffer_.size() >= kPieceSize) {
            emit_(buffer_);
            buffer_.clear();
        }
    }

    const std::function<void(std::string_view)>& emit_;
    std::string buffer_;
};

struct Channels {
    bool red, green, blue;
};

// Which channels a colour index lights; the others stay 00 in both tones.
Channels LitChannels(int index) {
    switch (index) {
        case 1:
        case 9:
            return {false, false, true};
        case 2:
        case 10:
            return {false, true, false};
        case 3:
        case 11:
            return {false, true, true};
        case 4:
        case 6:  // red as well, not yellow
        case 12:
            return {true, false, false};
        case 5:
        case 13:
            return {true, false, true};
        case 14:
            return {true, true, false};
        default:
            return {true, true, true};  // 0, 7, 8, 15 and every index above 15
    }
}

// The hex digits of each count 0 to 255 for this file's ITER, CMOD, tone and variant.
struct SampleDigits {
    std::array<std::array<char, 6>, 256> digits;
    std::size_t width;  // 2 or 6
};

SampleDigits MakeSampleDigits(const EpsfVariant& variant, const Params& a, EpsfTone tone) {
    // Float division rounds once, so this is the float nearest 254 / ITER. Editing keeps ITER at
    // 30 or more; a zero gives factor 0 rather than a division by zero.
    const float s = a.ITER == 0 ? 0.0f : 254.0f / static_cast<float>(a.ITER);
    SampleDigits d{};
    d.width = variant.colour ? 6 : 2;
    for (int count = 0; count < 256; ++count) {
        // The product of an 8-bit count and a 24-bit mantissa is exact in a double.
        const double product = static_cast<double>(count) * static_cast<double>(s);
        int value = static_cast<int>(product) & 0xFF;  // truncated toward zero to 8 bits
        if (tone == EpsfTone::Inverse) value = 255 - value;
        const char hi = kHexDigits[value >> 4];
        const char lo = kHexDigits[value & 0xF];
        std::array<char, 6>& out = d.digits[static_cast<std::size_t>(count)];
        if (!variant.colour) {
            out = {hi, lo, 0, 0, 0, 0};
            continue;
        }
        // Editing keeps CMOD at 2 or more; a zero is kept from a division by zero.
        const int index = a.CMOD != 0 ? count % a.CMOD : count;
        const Channels lit = LitChannels(index);
        const bool channel[3] = {lit.red, lit.green, lit.blue};
        for (int k = 0; k < 3; ++k) {
            out[2 * k] = channel[k] ? hi : '0';
            out[2 * k + 1] = channel[k] ? lo : '0';
        }
    }
    return d;
}

}  // namespace

std::string EpsfDate(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.month, t.day, t.year % 100);
    return text;
}

std::string EpsfTime(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

void WriteEpsfText(const EpsfVariant& variant, const EpsfContent& content,
                   const std::function<void(std::string_view)>& emit) {
    const Params& a = content.params;
    const std::string title(content.title);
    const std::string date(content.date);
    const std::string time(content.time);
    const double fix_scale = std::pow(2.0, a.fix_bits);
    const double infx = static_cast<double>(a.INFX) / fix_scale;
    // From the float INFL, not rounded to float again as the side panel does.
    const double erfx = static_cast<double>(a.INFL) - infx;
    const int pixs = a.PIXS;

    PieceWriter out(emit);
    out.Text("%!PS-Adobe-3.0 EPSF-3.0\n");
    out.Format("%%%%BoundingBox: 62 62 532 548\n");
    out.Format("%%%%Title: (%s)\n", title.c_str());
    out.Format("%%%%CreationDate:(%s)(%s)\n", date.c_str(), time.c_str());
    out.Text("%%EndComments\n");
    out.Format(variant.string_definition, variant.string_bytes_per_sample * pixs);
    out.Text("/Courier findfont 7 scalefont setfont\n");
    out.Text("62 541 moveto\n");
    out.Text(a.SET == 0 ? "(MANDL ) show\n" : "(JULIA ) show\n");
    out.Text(a.CALC == 0 ? "(FIX ) show\n" : "(FLO ) show\n");
    out.Format("(Date:%s ) show\n", date.c_str());
    out.Format("(ULCX:%+f ) show\n", static_cast<double>(a.ULCX));
    out.Format("(ULCY:%+f ) show\n", static_cast<double>(a.ULCY));
    out.Format("(LRCX:%+f ) show\n", static_cast<double>(a.LRCX));
    out.Format("(LRCY:%+f ) show\n", static_cast<double>(a.LRCY));
    out.Format("(SQSW:%f ) show\n", static_cast<double>(a.SQSW));
    out.Format("(MAGN:%.3f) show\n", static_cast<double>(a.MAGN));
    out.Text("62 533 moveto\n");
    out.Format("(PIXS:%d ) show\n", pixs);
    out.Format("(ITER:%d ) show\n", static_cast<unsigned>(a.ITER));
    out.Format("(COMP:%d ) show\n", static_cast<int>(a.COMP));
    out.Format("(CMOD:%d ) show\n", static_cast<int>(a.CMOD));
    out.Format("(CONX:%+f ) show\n", static_cast<double>(a.CONX));
    out.Format("(CONY:%+f ) show\n", static_cast<double>(a.CONY));
    out.Format("(INFL:%+f ) show\n", static_cast<double>(a.INFL));
    out.Format("(INFX:%+f ) show\n", infx);
    out.Format("(ERFX:%+f ) show\n", erfx);
    out.Text("62 62 translate\n");
    out.Format("470 470 scale\n");
    out.Format("%i %i 8\n", pixs, pixs);
    out.Format("[%i 0 0 -%i 0 %i]\n", pixs, pixs, pixs);
    out.Text(variant.data_source);
    out.Text(variant.image_operator);

    // A line end before a sample once the line holds samples_per_line of them; the last line
    // ends where the samples do, and the trailer brings its line end.
    const SampleDigits digits = MakeSampleDigits(variant, a, content.tone);
    const int line_limit = variant.samples_per_line + 1;
    int line_counter = 1;
    for (std::uint8_t count : content.samples) {
        if (line_counter == line_limit) {
            out.Raw("\r\n", 2);
            line_counter = 1;
        }
        out.Raw(digits.digits[count].data(), digits.width);
        ++line_counter;
    }
    out.Text("\nshowpage\n%%EOF");
    out.Finish();
}

}  // namespace orvane
