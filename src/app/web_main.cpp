// SPDX-License-Identifier: MIT
// Entry point of the browser edition: the interactive program on the web backend, on the
// page's thread (the one-thread build) or on a worker of its own (the threaded build), with
// the deep view as its second screen (F12, and the page's #deep= links). The page
// (web/orvane-page.js) has opened the browser's storage of the drives and made drive C the
// current directory before this runs; the drives' files come from the storage as the program
// looks at them (platform/web/web_storage.h).
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/deep_entry.h"
#include "core/picture_text.h"
#include "core/program.h"
#include "deepview/deep_engine_view.h"
#include "deepview/deep_view.h"
#include "files/image_open.h"
#include "platform/web/web_page.h"
#include "platform/web/web_platform.h"
#include "ui/main_loop.h"

using namespace orvane;

extern "C" {

// The page's test hooks reach the program through these, with the address the page was given.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvane_iter_data(const Program* p) {
    return p->IterBuffer ? p->IterBuffer->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int orvane_iter_size(const Program* p) {
    return p->IterBuffer ? static_cast<int>(p->IterBuffer->size()) : -1;
}
EMSCRIPTEN_KEEPALIVE int orvane_bells(const Program* p) {
    return static_cast<int>(p->platform.bells());
}
EMSCRIPTEN_KEEPALIVE int orvane_calc_done(const Program* p) {
    return p->calc.calc_done;
}
// The deep view's last full picture's counts (width x height, rows from the top) copied into
// Module.orvaneViewCounts, on the page's thread; 0 when there is none yet.
EMSCRIPTEN_KEEPALIVE int orvane_view_counts(const DeepView* v) {
    if (!v->has_picture()) return 0;
    // clang-format off
    EM_ASM({
        Module.orvaneViewCounts = HEAPU32.slice($0 >> 2, ($0 >> 2) + $1);
    }, v->counts().data(), v->counts().size());
    // clang-format on
    return 1;
}
}

namespace {

// On the page's thread, where the page's Module is, also when the program runs on a worker.
// clang-format off
void ProgramStarted(Program* p, DeepView* view) {
    MAIN_THREAD_EM_ASM({
        if (Module.orvaneStarted) Module.orvaneStarted($0, $1);
    }, p, view);
}

// The deep text to open the deep view with, when the page was given one (its address's #deep=).
int PageDeep(char* out, int size) {
    return MAIN_THREAD_EM_ASM_INT({
        if (!Module.orvaneDeep) return 0;
        if (lengthBytesUTF8(Module.orvaneDeep) >= $1) return -1;
        stringToUTF8(Module.orvaneDeep, $0, $1);
        return 1;
    }, out, size);
}

// The picture to start with, "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER[,COMP,CMOD,CONX,CONY]", when
// the page was given one (its address's #picture=, or ?picture= of a benchmark).
int PagePicture(char* out, int size) {
    return MAIN_THREAD_EM_ASM_INT({
        if (!Module.orvanePicture) return 0;
        stringToUTF8(Module.orvanePicture, $0, $1);
        return 1;
    }, out, size);
}

// The image file the page was asked to open (a file dropped on it), a name in drive C.
int PageOpenFile(char* out, int size) {
    return MAIN_THREAD_EM_ASM_INT({
        if (!Module.orvaneOpen) return 0;
        stringToUTF8(Module.orvaneOpen, $0, $1);
        return 1;
    }, out, size);
}
// clang-format on

// The page's picture, set as the native program's --picture sets it; a text that is not a
// picture is reported in one line and the defaults stay.
void SetPagePicture(Program& program) {
    char text[256];
    if (!PagePicture(text, sizeof text)) return;
    std::string error;
    if (const std::optional<Picture> picture = ParsePicture(text, error)) {
        SetPicture(*picture, program.params);
    } else {
        program.platform.ErrorWrite("Not a picture: " + error + "; the default picture instead.\n");
    }
}

// The image file to open after the start-up, read and checked now; a file that is not one is
// reported in one line and the program starts with the defaults.
std::vector<std::uint8_t> ReadPageFile(Program& program) {
    char name[256];
    std::vector<std::uint8_t> bytes;
    if (!PageOpenFile(name, sizeof name)) return bytes;
    const std::string refusal = ReadImageToOpen(program.platform, name, bytes);
    if (refusal.empty()) return bytes;
    program.platform.ErrorWrite(
        std::string("Not opened: ") + name + ": " +
        (refusal == "cannot open" ? refusal : "not an Orvane image file: " + refusal) + "\n");
    return {};
}

// The place of the page's deep text; a text that is not one is reported in one line, and the
// program starts as it would without it.
std::optional<ViewPlace> PagePlace(Program& program) {
    // A deep text of a million digits is not refused for its length: the view's decimals take any.
    std::vector<char> text(std::size_t{1} << 20);
    const int given = PageDeep(text.data(), static_cast<int>(text.size()));
    if (given == 0) return std::nullopt;
    std::string error = "too long";
    std::optional<ViewPlace> place;
    if (given > 0) place = ViewPlace::Parse(text.data(), error);
    if (!place) program.platform.ErrorWrite("Not a deep text: " + error + "\n");
    return place;
}

}  // namespace

int main() {
    WebPlatform platform;
    Program program(platform);
    // The one-thread build's calculation makes no threads of its own; the threaded build's
    // takes one per processor the browser reports.
    program.calc_threads = web::kProgramOnWorker ? 0 : 1;
    SetPagePicture(program);
    const std::vector<std::uint8_t> image = ReadPageFile(program);
    // The deep view calculates on a thread of its own with a thread per processor where there
    // are threads; the one-thread build calculates it in slices between its events.
    DeepView view(
        platform, std::make_unique<DeepEngineView>(web::kProgramOnWorker ? 0 : 1),
        web::kProgramOnWorker ? DeepView::Calculation::OwnThread : DeepView::Calculation::Slices);
    const std::optional<ViewPlace> first = PagePlace(program);
    ProgramDeepView deep(program, view, first);
    platform.SetSecondScreen(&deep, first.has_value());
    ProgramStarted(&program, &view);
    return RunProgram(program, [&](Program& p) { OpenCheckedImage(p, image); });
}
