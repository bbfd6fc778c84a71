// LoadImageFile and its reading steps. The header is checked whole (against the buffers, the
// screen and the file's length) before anything of the current picture is given up; a file that
// does not pass is reported like one without the banner.
#include "files/image_load.h"

#include <cstring>

#include "core/buffers.h"
#include "core/panel_frame.h"
#include "files/dos_path.h"
#include "files/file_dialog.h"
#include "files/image_dialogue.h"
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
void ReportNoMemory(Program& p, File& file, std::string_view what) {
    WritePanelTexts(p, {{14, "Not Enough       "},
                        {15, what},
                        {16, "Buffer Load!!!   "},
                        {17, "Press Space!!   "}});
    MarkForRecalculation(p);
    SoundBell(p);
    file.Close();
    p.platform.ReadKey();
}

}  // namespace

bool LoadImageBody(Program& p, File& file, ScreenBlockStart block) {
    Params& a = p.params;
    CalcState& c = p.calc;
    ReleaseBuffers(p);

    std::optional<Block> screen_save = p.platform.Allocate(static_cast<std::size_t>(c.image_bytes));
    if (!screen_save) {
        ReportNoMemory(p, file, "Mem. For Image   ");
        return false;
    }
    // The size words were read with the header; the pixel rows follow them.
    Block& image = *screen_save;
    image[0] = static_cast<std::uint8_t>(block.w),
    image[1] = static_cast<std::uint8_t>(block.w >> 8);
    image[2] = static_cast<std::uint8_t>(block.h),
    image[3] = static_cast<std::uint8_t>(block.h >> 8);
    if (file.Read(image.data() + 4, image.size() - 4) != image.size() - 4) {
        // The file shrank after its length was checked: a partial block never reaches the screen.
        screen_save.reset();
        MarkForRecalculation(p);
        file.Close();
        ReportNotAnImageFile(p);
        return false;
    }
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
        ReportNoMemory(p, file, "Mem. For Iter   ");
        return false;
    }
    c.write_pos = 0;
    const std::size_t pixs = static_cast<std::size_t>(a.PIXS);
    for (std::size_t r = 0; r < static_cast<std::size_t>(c.row); ++r) {
        if (file.Read(p.RowBuffer->data(), pixs) != pixs) {
            MarkForRecalculation(p);
            file.Close();
            ReportNotAnImageFile(p);
            return false;
        }
        std::memcpy(p.IterBuffer->data() + r * pixs, p.RowBuffer->data(), pixs);
    }
    c.buffers_missing = 0;
    file.Close();
    return true;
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
        ShowPanelMessage(p, {{14, "FileOpenError!"}, {15, "Press Space !!"}}, Bell::kYes);
        return;
    }
    ScreenBlockStart block;
    if (!ReadImageHeader(p, *file, block)) {
        ReportNotAnImageFile(p);
        file->Close();
        return;
    }
    if (!LoadImageBody(p, *file, block)) return;
    ReturnToPanel(p);
    ShowPanelMessage(p, {{15, " Image File "}, {16, " Loaded OK!!!"}}, Bell::kYes);
}

}  // namespace orvane
