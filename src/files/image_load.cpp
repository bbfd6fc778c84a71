// LoadImageFile and its reading steps. The whole file is read into memory and checked there
// (against the buffers, the screen and its length) before anything of the current picture is
// given up; a file that does not pass, or that changed while it was read, is reported like one
// without the banner.
#include "files/image_load.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/panel_frame.h"
#include "files/dos_path.h"
#include "files/file_dialog.h"
#include "files/image_dialogue.h"
#include "files/open_failure.h"
#include "files/panel_message.h"

namespace orvane {

namespace {

void ReportNotAnImageFile(Program& p) {
    ShowPanelMessage(p, {{14, "No Image File!!"}, {15, "Press Space !!"}}, Bell::kYes);
}

// Memory or the file failed after the old picture was given up.
void MarkForRecalculation(Program& p) {
    ReleaseBuffers(p);
    p.params.setup_altered = 1;
    p.calc.buffers_missing = 1;
}

// Memory ran out after the old picture was given up; `what` names the block.
void ReportNoMemory(Program& p, std::string_view what) {
    WritePanelTexts(p, {{14, "Not Enough       "},
                        {15, what},
                        {16, "Buffer Load!!!   "},
                        {17, "Press Space!!   "}});
    MarkForRecalculation(p);
    SoundBell(p);
    p.platform.ReadKey();
}

}  // namespace

bool LoadImageContents(Program& p, const ImageFileContents& contents) {
    Params& a = p.params;
    CalcState& c = p.calc;
    a = contents.params;
    c = contents.calc;
    ReleaseBuffers(p);

    std::optional<Block> screen_save = p.platform.Allocate(static_cast<std::size_t>(c.image_bytes));
    if (!screen_save) {
        ReportNoMemory(p, "Mem. For Image   ");
        return false;
    }
    Block& image = *screen_save;
    std::memcpy(image.data(), contents.screen_block.data(),
                std::min(image.size(), contents.screen_block.size()));
    SetImageArea(p);
    p.screen().PutImage(static_cast<double>(a.ULCX) - a.INFL, static_cast<double>(a.ULCY) + a.INFL,
                        image.data(), image.size());
    screen_save.reset();
    ReturnToPanel(p);

    c.buffer_size = static_cast<std::int32_t>(a.PIXS) * a.PIXS;
    // Both attempts are made even when the first fails.
    p.IterBuffer = p.platform.Allocate(static_cast<std::size_t>(c.buffer_size));
    p.RowBuffer = p.platform.Allocate(static_cast<std::size_t>(a.PIXS));
    if (!p.IterBuffer || !p.RowBuffer) {
        ReportNoMemory(p, "Mem. For Iter   ");
        return false;
    }
    c.write_pos = 0;
    const std::size_t pixs = static_cast<std::size_t>(a.PIXS);
    for (std::size_t r = 0; r < static_cast<std::size_t>(c.row); ++r) {
        std::memcpy(p.RowBuffer->data(), contents.rows.data() + r * pixs, pixs);
        std::memcpy(p.IterBuffer->data() + r * pixs, p.RowBuffer->data(), pixs);
    }
    c.buffers_missing = 0;
    return true;
}

bool LoadImageBody(Program& p, File& file, ScreenBlockStart block) {
    const CalcState& c = p.calc;
    // The rest of the file as it would follow the header and the size words in memory.
    const std::size_t screen_bytes = static_cast<std::size_t>(std::max(c.image_bytes, 4));
    const std::size_t row_bytes = static_cast<std::size_t>(std::max<int>(c.row, 0)) *
                                  static_cast<std::size_t>(std::max<int>(p.params.PIXS, 0));
    std::vector<std::uint8_t> rest(screen_bytes + row_bytes);
    rest[0] = static_cast<std::uint8_t>(block.w), rest[1] = static_cast<std::uint8_t>(block.w >> 8);
    rest[2] = static_cast<std::uint8_t>(block.h), rest[3] = static_cast<std::uint8_t>(block.h >> 8);
    std::size_t have = 4;
    while (have < rest.size()) {
        const std::size_t got = file.Read(rest.data() + have, rest.size() - have);
        if (got == 0) break;
        have += got;
    }
    file.Close();
    if (have < rest.size()) {
        // The file shrank after its length was checked: nothing partial reaches the picture.
        MarkForRecalculation(p);
        ReportNotAnImageFile(p);
        return false;
    }
    ImageFileContents contents{p.params, p.calc, block,
                               std::span<const std::uint8_t>(rest).first(screen_bytes),
                               std::span<const std::uint8_t>(rest).subspan(screen_bytes)};
    return LoadImageContents(p, contents);
}

void LoadImageFile(Program& p) {
    DrawImageDialogue(p, "  IMAGE LOAD", " Load Orvane");
    const std::string name = FileNameEntry(p, 8);
    if (name.empty()) return;
    WritePanelTexts(p, {{10, " Now Loading"},
                        {11, " Image File."},
                        {12, " This Can Take"},
                        {13, " Some Time !!!!"}});
    std::unique_ptr<File> file = p.platform.OpenRead(HostPath(p.platform, name));
    if (!file) {
        ReportOpenFailure(p, "cannot open", name);
        ShowPanelMessage(p, {{14, "FileOpenError!"}, {15, "Press Space !!"}}, Bell::kYes);
        return;
    }
    std::vector<std::uint8_t> bytes;
    ImageFileContents contents{p.params, p.calc, {}, {}, {}};
    std::string_view refused = ReadImageFile(p.platform, *file, p.screen_config, bytes);
    if (refused.empty()) refused = CheckImageFile(bytes, p.screen_config, contents);
    if (!refused.empty()) {
        ReportNotAnImageFile(p);
        file->Close();
        return;
    }
    file->Close();
    if (!LoadImageContents(p, contents)) return;
    ReturnToPanel(p);
    ShowPanelMessage(p, {{15, " Image File "}, {16, " Loaded OK!!!"}}, Bell::kYes);
}

}  // namespace orvane
