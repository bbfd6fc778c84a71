// SPDX-License-Identifier: MIT
// `orvane FILE`: the file the window or a headless run starts with: an image file
// (files/image_open.h), or an Orvane PNG, which gives the picture it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/picture_text.h"
#include "core/program.h"

namespace orvane {

struct StartFile {
    std::optional<Picture> picture;   // an Orvane PNG's
    std::vector<std::uint8_t> image;  // an image file's bytes, checked
};

// Reads `path` through `platform`. False with a one-line reason in `error` (naming the file)
// when it cannot be opened or is neither an image file the program loads nor an Orvane PNG.
bool ReadStartFile(Platform& platform, const std::string& path, StartFile& file,
                   std::string& error);

// Before the start-up: the PNG's picture becomes the program's.
void SetStartPicture(const StartFile& file, Program& p);
// After the start-up: the image file is loaded.
void LoadStartImage(const StartFile& file, Program& p);

}  // namespace orvane
