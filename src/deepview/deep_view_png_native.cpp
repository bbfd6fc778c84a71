// SPDX-License-Identifier: MIT
// The deep view's picture as a PNG: indexed in the screen's colours for the screen's rule, else
// 8-bit RGB in the colours shown, its deep text in the chunk a deep render's PNG has; and S,
// which saves one where the window's screenshots go. The native builds' (the page's is
// deep_view_png_browser.cpp).
#include <cstdio>

#include "colour/rgb_png_writer.h"
#include "deepview/deep_view.h"
#include "platform/screen_png.h"

namespace orvane {

bool DeepView::WritePng(const std::string& path, std::string& error) {
    std::vector<PngText> texts = {{std::string(kDeepPicturePngKeyword), place_.Text()}};
    for (PngText& text : PicturePngTexts("")) {
        if (text.keyword != kPicturePngKeyword) texts.push_back(std::move(text));
    }
    const Colouring c = ColouringOf(place_);
    if (c.screen_rule()) {
        // The screen's own colours: an indexed PNG, as a deep render writes it.
        std::vector<unsigned char> indices(static_cast<std::size_t>(width_) * height_);
        const int step = data_step_, row_pixels = CoarseSide(width_, step);
        for (int y = 0; HasData() && y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t n =
                    data_.n[static_cast<std::size_t>(y / step) * row_pixels + x / step];
                indices[static_cast<std::size_t>(y) * width_ + x] = static_cast<unsigned char>(
                    std::min<std::uint32_t>(n % static_cast<std::uint32_t>(c.screen_modulus), 15));
            }
        }
        return WriteScreenPng(path, width_, height_, indices.data(), texts, error);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path;
        return false;
    }
    auto sink = [file](const std::uint8_t* data, std::size_t n) {
        return std::fwrite(data, 1, n, file) == n;
    };
    std::unique_ptr<RgbPngWriter> png = RgbPngWriter::Create(sink, width_, height_, 8, texts);
    bool ok = png != nullptr;
    std::vector<std::uint16_t> row(3 * static_cast<std::size_t>(width_));
    const bool has_data = HasData();
    const std::vector<std::uint32_t>& colours = has_data ? Colours() : colours_;
    const int step = data_step_, row_pixels = CoarseSide(width_, step);
    for (int y = 0; ok && y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            // Each pixel its block's colour in a coarse picture; black without a picture.
            const std::uint32_t rgb =
                has_data ? colours[static_cast<std::size_t>(y / step) * row_pixels + x / step] : 0;
            for (int k = 0; k < 3; ++k) {
                row[3 * static_cast<std::size_t>(x) + k] =
                    static_cast<std::uint16_t>(((rgb >> (16 - 8 * k)) & 0xFF) * 257);
            }
        }
        ok = png->WriteRow(row.data());
    }
    ok = ok && png->Finish();
    png.reset();
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

void DeepView::SaveImage(SecondScreenHost& host) {
    if (!has_picture()) {
        message_ = "no picture to save yet";
        return;
    }
    const std::string pictures = host.PicturesFolder();
    const std::string folder = pictures.empty() ? std::string(".") : pictures;
    if (!platform_.MakeDirectories(folder, 0755)) {
        message_ = "not saved: cannot make " + folder;
        return;
    }
    const LocalTime t = platform_.Now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "orvane-deep-%04d%02d%02d-%02d%02d%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second);
    std::string name = std::string(stamp) + ".png";
    const std::string in = folder + "/";
    for (int n = 2; platform_.Exists(in + name); ++n) {
        name = stamp;
        name += '-';
        name += std::to_string(n);
        name += ".png";
    }
    // Written under a name of its own and renamed when whole, so that no half-written picture
    // ever has the name.
    std::string error;
    const std::string path = folder + "/" + name, partial = folder + "/." + name + ".partial";
    if (WritePng(partial, error) && platform_.Rename(partial, path)) {
        message_ = "saved " + name;
        host.Tell("saved " + name + " in " + folder);
    } else {
        platform_.Delete(partial);
        message_ = "not saved: " + (error.empty() ? "cannot name " + path : error);
    }
}

}  // namespace orvane
