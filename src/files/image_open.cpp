// Reading, checking and loading the image file of the start.
#include "files/image_open.h"

#include "core/main_loop.h"
#include "core/panel_frame.h"
#include "files/image_file.h"
#include "files/image_load.h"

namespace orvane {

std::string ReadImageToOpen(Platform& platform, const std::string& path,
                            std::vector<std::uint8_t>& bytes) {
    Program scratch(platform);
    ReadVideoConfig(scratch);
    std::unique_ptr<File> file = platform.OpenRead(path);
    if (!file) return "cannot open";
    std::string_view refusal = ReadImageFile(platform, *file, scratch.screen_config, bytes);
    file->Close();
    ImageFileContents contents{scratch.params, scratch.calc, {}, {}, {}};
    if (refusal.empty()) refusal = CheckImageFile(bytes, scratch.screen_config, contents);
    return std::string(refusal);
}

void OpenCheckedImage(Program& p, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    // Checked again against the live values, as the load menu checks them: the fields a file
    // does not hold keep the program's.
    ImageFileContents contents{p.params, p.calc, {}, {}, {}};
    if (!CheckImageFile(bytes, p.screen_config, contents).empty()) return;
    if (LoadImageContents(p, contents)) ReturnToPanel(p);
}

}  // namespace orvane
