// SPDX-License-Identifier: MIT
// Exported EPSF files in a real PostScript interpreter (Ghostscript): the rendered picture holds
// the tone values of the iteration buffer in the screen's orientation, first row at the top,
// and the two text lines are there. Ghostscript accepts hex data that runs short without
// complaint, so the hex digits are counted as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/epsf_reference.h"
#include "support/export_session.h"
#include "support/run_orvane.h"

namespace orvane::test {
namespace {

// Exports generated pictures through an in-process session, then checks each file in three ways:
// by counting its hex digits, by rendering it and comparing one device pixel per sample with the
// reference tones, and by extracting its text. FindGhostscript supplies the interpreter for the
// last two, ReadPpm decodes the rendering and Collapse evens out the spacing of the extracted
// text. The expected values come from the session's own iteration buffer and parameters, so the
// session has to outlive the checks.
std::string FindGhostscript() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/gs";
        // Empty PATH entries are skipped, and the first directory with an executable gs wins.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Pixels are stored row by row from the top, three bytes each. At does no bounds check; in an
// image 470 wide, At(2, 1) starts at byte 3 * (470 + 2) = 1416.
struct Ppm {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const {
        return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    }
};

// A binary PPM (P6, maxval 255), comment lines allowed in the header.
Ppm ReadPpm(const std::string& bytes) {
    Ppm ppm;
    std::size_t pos = 0;
    // Each call moves the shared pos past one token and leaves it on the white space behind it, so
    // the calls must follow the order of the header fields.
    auto token = [&]() {
        for (;;) {
            while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
                ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                // Stops on the line end itself, which the next round skips as white space before
                // looking for another comment.
                pos = bytes.find('\n', pos);
                continue;
            }
            break;
        }
        const std::size_t start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
        return bytes.substr(start, pos - start);
    };
    // On a bad header or size the result has width 0, which the caller's size check then reports.
    if (token() != "P6") return ppm;
    ppm.width = std::stoi(token());
    ppm.height = std::stoi(token());
    if (token() != "255") return {};
    // Exactly one byte is skipped, because the first sample may itself have the value of a white
    // space character, such as 10.
    ++pos;  // the single white space before the samples
    ppm.rgb.assign(bytes.begin() + static_cast<long>(pos), bytes.end());
    if (ppm.rgb.size() != 3u * ppm.width * ppm.height) return {};
    return ppm;
}

std::string Collapse(const std::string& text) {
    std::string out;
    // Starting as if after a blank drops leading white space; later, a run of blanks adds one
    // space at its first character. " a \t b " becomes "a b " here, and the loop at the end
    // removes the last space.
    bool blank = true;
    for (char ch : text) {
        const bool space = std::isspace(static_cast<unsigned char>(ch));
        if (space && !blank) out += ' ';
        if (!space) out += ch;
        blank = space;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct GsCase {
    const char* label;
    bool colour;
    char tone_key;
    TestPicture picture;
    int resolution;  // dots per inch: at least one device pixel per sample
};

TEST(EpsfGhostscript, RenderedPictureAndTextMatchTheBuffer) {
    const std::string gs = FindGhostscript();
    // A missing interpreter fails the test instead of skipping it.
    ASSERT_FALSE(gs.empty()) << "Ghostscript (gs) is not installed";
    // A picture of 120 by 120 has 14400 samples, so 9000 filled ones leave a partial buffer, as do
    // 300000 of 422500 at 650. The larger pictures need 216 dpi: at 72 a sample would cover only
    // 470 / 650 = 0.72 pixel.
    const GsCase cases[] = {
        {"grey, partial", false, 'n', {.PIXS = 120, .ITER = 150, .filled = 9000, .seed = 11}, 72},
        {"colour inverse", true, 'i', {.PIXS = 120, .ITER = 150, .CMOD = 16, .seed = 12}, 72},
        {"grey inverse 650, partial",
         false,
         'i',
         {.PIXS = 650, .ITER = 254, .SET = 1, .CALC = 1, .filled = 300000, .seed = 13},
         216},
        {"colour 650",
         true,
         'n',
         {.PIXS = 650,
          .ITER = 100,
          .CMOD = 20,
          .ULCX = -0.75f,
          .ULCY = 0.5f,
          .SQSW = 0.25f,
          .seed = 14},
         216},
    };
    for (const GsCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::filesystem::path old_cwd = std::filesystem::current_path();
        // The typed file name is relative, so the export lands in the current directory. That
        // directory belongs to the whole process and is put back before the first ASSERT, which
        // could otherwise leave the test early with it still changed.
        std::filesystem::current_path(dir.path());
        // The script begins at the tone key; grey or colour is chosen by the argument of Run, not
        // by a key.
        ExportSession s(std::string(1, c.tone_key) + "PIC.EPS<ret><sp>");
        s.SetPicture(c.picture);
        const bool returned = s.Run(c.colour);
        std::filesystem::current_path(old_cwd);
        ASSERT_TRUE(returned);
        const std::string eps = dir / "PIC.EPS";
        const std::string file = ReadFileText(eps);
        const int pixs = c.picture.PIXS;
        const std::size_t samples = static_cast<std::size_t>(pixs) * pixs;
        const bool inverse = c.tone_key == 'i';

        // Every sample's hex digits are there, and nothing else but line ends.
        const std::string op = c.colour ? "\r\ncolorimage\r\n" : "\r\nimage\r\n";
        const std::size_t data = file.find(op);
        const std::size_t trailer = file.rfind("\r\nshowpage\r\n");
        ASSERT_NE(data, std::string::npos);
        ASSERT_NE(trailer, std::string::npos);
        std::size_t digits = 0, other = 0;
        for (std::size_t i = data + op.size(); i < trailer; ++i) {
            if (std::isxdigit(static_cast<unsigned char>(file[i]))) {
                ++digits;
            } else if (file[i] != '\r' && file[i] != '\n') {
                ++other;
            }
        }
        // Two digits per grey sample and six per colour sample: 14400 grey samples give 28800
        // digits.
        EXPECT_EQ(digits, samples * (c.colour ? 6 : 2));
        EXPECT_EQ(other, 0u);

        // The picture.
        const std::string ppm_path = dir / "pic.ppm";
        ProcessResult r =
            RunProcess(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                            "-r" + std::to_string(c.resolution), "-sOutputFile=" + ppm_path, eps});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // Any output counts as a failure, so a warning is caught even when the exit code is 0.
        EXPECT_EQ(r.out + r.err, "");
        const Ppm ppm = ReadPpm(ReadFileText(ppm_path));
        const double scale = c.resolution / 72.0;  // device pixels per point
        // The cropped page is 470 points wide and 486 high, the picture plus a 16 point text band.
        // At 216 dpi the scale is 3, which gives 1410 by 1458 pixels.
        ASSERT_EQ(ppm.width, static_cast<int>(470 * scale + 0.5));
        ASSERT_EQ(ppm.height, static_cast<int>(486 * scale + 0.5));
        const double per_sample = 470 * scale / pixs;
        // The cases give about 3.92 and 2.17 pixels per sample. Below 2 the pixel picked for a
        // sample could lie on its edge and show a neighbour.
        ASSERT_GE(per_sample, 2.0);
        const int top = static_cast<int>(16 * scale);  // the text band above the picture
        const std::vector<std::uint8_t>& counts = *s.p.IterBuffer;
        std::size_t wrong = 0;
        std::string first_wrong;
        for (int row = 0; row < pixs; ++row) {
            for (int col = 0; col < pixs; ++col) {
                // Aims at the middle of the sample. At 650 samples and 216 dpi, column 0 reads
                // pixel 1 and column 649 reads pixel 1408, inside the width of 1410.
                const int x = static_cast<int>((col + 0.5) * per_sample);
                const int y = top + static_cast<int>((row + 0.5) * per_sample);
                const int count = counts[static_cast<std::size_t>(row) * pixs + col];
                int expected[3];
                if (c.colour) {
                    EpsfReferenceRgb(count, c.picture.ITER, c.picture.CMOD, inverse, expected);
                } else {
                    // The rendering has three channels even for a grey file, so the one tone is
                    // expected in each of them.
                    expected[0] = expected[1] = expected[2] =
                        EpsfReferenceTone(count, c.picture.ITER, inverse);
                }
                const std::uint8_t* got = ppm.At(x, y);
                if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
                    // Keeps the first mismatch and merely counts the rest; a failure per sample
                    // could print hundreds of thousands of messages.
                    if (wrong++ == 0) {
                        std::ostringstream m;
                        m << "row " << row << " col " << col << " count " << count << ": got "
                          << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << " expected "
                          << expected[0] << "," << expected[1] << "," << expected[2];
                        first_wrong = m.str();
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << first_wrong;

        // Both text bands hold ink, and the text reads back as the parameters.
        for (const auto& [from_pt, to_pt] : {std::pair{2, 7}, std::pair{10, 15}}) {
            int ink = 0;
            for (int y = static_cast<int>(from_pt * scale); y < static_cast<int>(to_pt * scale);
                 ++y) {
                for (int x = 0; x < ppm.width; ++x) ink += ppm.At(x, y)[0] < 128;
            }
            EXPECT_GT(ink, 50) << "text band " << from_pt << " to " << to_pt << " pt";
        }
        r = RunProcess(gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                            "-sDEVICE=txtwrite", "-sOutputFile=-", eps});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // Read from the session and not from c.picture, whose cases do not set printed values such
        // as LRCX and MAGN.
        const Params& a = s.p.params;
        char line1[512], line2[512];
        std::snprintf(line1, sizeof line1,
                      "%s %s Date:%s ULCX:%+f ULCY:%+f LRCX:%+f LRCY:%+f SQSW:%f MAGN:%.3f",
                      a.SET == 0 ? "MANDL" : "JULIA", a.CALC == 0 ? "FIX" : "FLO", kExportDate,
                      (double)a.ULCX, (double)a.ULCY, (double)a.LRCX, (double)a.LRCY,
                      (double)a.SQSW, (double)a.MAGN);
        // INFX is fixed point with 16 fraction bits, and ERFX is what that rounding loses: INFL
        // 0.1 with INFX 6553 prints INFX as +0.099991 and ERFX as +0.000009.
        std::snprintf(line2, sizeof line2,
                      "PIXS:%d ITER:%d COMP:%d CMOD:%d CONX:%+f CONY:%+f INFL:%+f INFX:%+f "
                      "ERFX:%+f",
                      a.PIXS, a.ITER, a.COMP, a.CMOD, (double)a.CONX, (double)a.CONY,
                      (double)a.INFL, a.INFX / 65536.0, (double)a.INFL - a.INFX / 65536.0);
        std::vector<std::string> lines;
        std::stringstream text(r.out);
        for (std::string l; std::getline(text, l);) {
            // Extracted text may carry padding and blank lines from the page layout, so spacing is
            // evened out and empty lines are dropped before comparing.
            if (!Collapse(l).empty()) lines.push_back(Collapse(l));
        }
        // Must stop here on a wrong count, since the next checks index both lines.
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_EQ(lines[0], line1);
        EXPECT_EQ(lines[1], line2);
    }
}

}  // namespace
}  // namespace orvane::test
