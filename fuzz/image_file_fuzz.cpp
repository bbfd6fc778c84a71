// libFuzzer target for the image-file reader: every input is taken as an image file and goes
// through the steps the program's loads take (read whole, checked in memory, then the screen
// block and the rows put in place), and a loaded
// picture through one turn of the main loop, whose engine resumes from the file's position
// until a key stops it after a few samples. Nothing in a file may make the program read or
// write out of bounds, allocate without limit or crash; a loaded picture must fit its buffers.
//
// Each input is made cheap, so that millions of them run in a while: a fresh program on one
// platform and one calculation kept for the whole run. The platform's screen is put back to
// that of a new platform before each input, and the calculation (one thread, no pool) forgets
// its job, so every input runs exactly as in a program of its own; what is not made again is
// only what costs: the screen's memory, the staging area of the calculation, its threads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/accelerator.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "files/image_file.h"
#include "files/image_load.h"
#include "platform/platform.h"

namespace {

using namespace orvane;

// The input as a read-only file, optionally followed by `padding` zero bytes.
class InputFile final : public File {
  public:
    InputFile(const std::uint8_t* data, std::size_t size, std::size_t padding)
        : data_(data), size_(size), total_(size + padding) {}
    std::size_t Read(std::uint8_t* out, std::size_t n) override {
        n = std::min(n, total_ - pos_);
        const std::size_t from_data = pos_ < size_ ? std::min(n, size_ - pos_) : 0;
        if (from_data > 0) std::memcpy(out, data_ + pos_, from_data);
        std::memset(out + from_data, 0, n - from_data);
        pos_ += n;
        return n;
    }
    bool Write(const std::uint8_t*, std::size_t) override { return false; }
    bool Flush() override { return true; }
    bool Close() override { return true; }
    long Size() override { return static_cast<long>(total_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_, total_;
    std::size_t pos_ = 0;
};

void Require(bool condition) {
    if (!condition) std::abort();
}

// The headless platform's keyboard with the script "<after 64>x", and nothing else: one key
// typed at the 64th poll (or at the first wait, if that comes sooner), after which a wait for a
// key ends the run as a used-up script does. Start() makes it the platform of a new run.
class FuzzPlatform final : public Platform {
  public:
    void Start() {
        screen() = kNewScreen;
        polls_ = 0;
        typed_ = false;
        keys_left_ = 1;
    }

    bool SetVideoMode(VideoMode) override { return true; }
    void ConsoleWrite(std::string_view) override {}
    void ErrorWrite(std::string_view) override {}
    void Bell() override { CountBell(); }
    void ConsoleWaitKey() override {}
    LocalTime Now() override { return {2024, 1, 1, 0, 0, 0}; }
    // No key reaches the shell escape; were one to, no shell is started.
    int RunShell(std::string& error) override {
        error = "no shell while fuzzing";
        return -1;
    }

  private:
    static constexpr long kPollsBeforeKey = 64;
    void Type() {
        if (!typed_ && keys_left_ > 0) typed_ = true, --keys_left_;
    }
    bool PollKey() override {
        if (++polls_ >= kPollsBeforeKey) Type();
        return typed_;
    }
    int TakeKey() override {
        Type();
        if (!typed_) ExitProgram(0);
        typed_ = false;
        polls_ = 0;
        return 'x';
    }

    inline static const Screen kNewScreen{};
    long polls_ = 0;
    bool typed_ = false;
    int keys_left_ = 0;
};

// What every input shares.
struct Run {
    FuzzPlatform platform;
    std::unique_ptr<CalcAccelerator, CalcAcceleratorDeleter> calculation{
        new CalcAccelerator(1, BestWidth())};
};

// The steps of a load on program `p`, started here.
void LoadInto(Program& p, const std::uint8_t* data, std::size_t size, std::size_t padding) {
    try {
        if (!StartUp(p)) return;
        InputFile file(data, size, padding);
        std::vector<std::uint8_t> bytes;
        ImageFileContents contents{p.params, p.calc, {}, {}, {}};
        if (!ReadImageFile(p.platform, file, p.screen_config, bytes).empty()) return;
        if (!CheckImageFile(bytes, p.screen_config, contents).empty()) return;
        const Params& accepted = contents.params;
        Require(accepted.PIXS >= 20 && accepted.PIXS <= 650 && accepted.CMOD >= 1 &&
                contents.calc.row >= 0 && contents.calc.row <= accepted.PIXS);
        const Params& a = p.params;
        const CalcState& c = p.calc;
        if (!LoadImageContents(p, contents)) {
            Require(!p.IterBuffer && !p.RowBuffer && c.buffers_missing == 1);
            return;
        }
        Require(p.IterBuffer && p.IterBuffer->size() == static_cast<std::size_t>(a.PIXS) * a.PIXS);
        Require(p.RowBuffer && p.RowBuffer->size() == static_cast<std::size_t>(a.PIXS));
        // From the resume position the engine writes one byte per remaining sample.
        const long cells = static_cast<long>(a.PIXS) * a.PIXS;
        const long done = (c.resume_row - 1L) * a.PIXS + (c.resume_col - 1L);
        Require(c.resume_row > a.PIXS || c.resume_index + (cells - done) <= cells);
        MainLoopTurn(p);
    } catch (const ProgramExit&) {
        // The keys ran out at a key wait: the run ends as the headless program's does.
    }
}

// One load of the input as a file with `padding` bytes after it.
void LoadInput(Run& run, const std::uint8_t* data, std::size_t size, std::size_t padding) {
    FuzzPlatform& platform = run.platform;
    platform.Start();
    Program p(platform);
    p.calc_threads = 1;
    run.calculation->Forget();
    p.accelerator = std::move(run.calculation);
    LoadInto(p, data, size, padding);  // returns on every way out, so the calculation comes back
    run.calculation = std::move(p.accelerator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Run run;
    // An input with an odd last byte is read with 64 KB of zeros after it, so that small inputs
    // reach the checks behind the file's length too.
    const bool padded = size > 0 && (data[size - 1] & 1) != 0;
    LoadInput(run, data, size, padded ? std::size_t{1} << 16 : 0);
    return 0;
}
