// Reading and opening the file of the command line.
#include "app/start_file.h"

#include "core/main_loop.h"
#include "core/panel_frame.h"
#include "files/image_file.h"
#include "files/image_load.h"
#include "render/render_picture.h"

namespace orvane {

bool ReadStartFile(Platform& platform, const std::string& path, StartFile& file,
                   std::string& error) {
    Params params;
    std::string reason;
    bool png = false;
    if (ReadPngPicture(path, params, reason, png) == PictureFile::kRead) {
        file.picture = PictureOf(params);
        return true;
    }
    if (png) {
        error = path + ": not an Orvane picture: " + reason;
        return false;
    }
    Program scratch(platform);
    ReadVideoConfig(scratch);
    std::unique_ptr<File> opened = platform.OpenRead(path);
    if (!opened) {
        error = "cannot open " + path;
        return false;
    }
    std::string_view refusal = ReadImageFile(platform, *opened, scratch.screen_config, file.image);
    opened->Close();
    ImageFileContents contents{scratch.params, scratch.calc, {}, {}, {}};
    if (refusal.empty()) refusal = CheckImageFile(file.image, scratch.screen_config, contents);
    if (!refusal.empty()) {
        error = path + ": not an Orvane image file: " + std::string(refusal);
        return false;
    }
    return true;
}

void SetStartPicture(const StartFile& file, Program& p) {
    if (file.picture) SetPicture(*file.picture, p.params);
}

void LoadStartImage(const StartFile& file, Program& p) {
    if (file.image.empty()) return;
    // Checked again against the live values, as the load menu checks them: the fields a file
    // does not hold keep the program's.
    ImageFileContents contents{p.params, p.calc, {}, {}, {}};
    if (!CheckImageFile(file.image, p.screen_config, contents).empty()) return;
    if (LoadImageContents(p, contents)) ReturnToPanel(p);
}

}  // namespace orvane
