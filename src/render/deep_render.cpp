// SPDX-License-Identifier: MIT
// The deep render from start to end: the text or its file, the PNG and counts files, the
// engine with its phases on the progress line, Ctrl+C, and the messages and exit statuses.
#include "render/deep_render.h"

#include <chrono>
#include <memory>
#include <vector>

#include "deep/deep_engine.h"
#include "files/command_line_path.h"
#include "platform/replacing_file.h"
#include "platform/screen_png.h"
#include "render/deep_output.h"
#include "render/png_band_writer.h"
#include "render/progress_line.h"
#include "render/stop_signals.h"

namespace orvane {

namespace {

void Say(Platform& platform, const std::string& text) {
    platform.ErrorWrite("orvane: " + text + "\n");
}

// Rows to the PNG as colours (unless render/deep_output.h writes the picture) and, when asked,
// to the counts file.
class FileSink : public DeepRowSink {
  public:
    FileSink(PngBandWriter* png, ReplacingFile* counts) : png_(png), counts_(counts) {}
    bool Take(const DeepRows& rows) override {
        const std::size_t n = static_cast<std::size_t>(rows.rows) * rows.width;
        colours_.resize(n);
        for (std::size_t k = 0; k < n; ++k) colours_[k] = static_cast<std::uint8_t>(rows.n[k] % 16);
        if (png_ && !png_->WriteRows(colours_.data(), rows.rows)) {
            failed_ = "png";
            return false;
        }
        if (counts_) {
            bytes_.resize(4 * n);
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t v = rows.n[k];
                bytes_[4 * k] = static_cast<std::uint8_t>(v);
                bytes_[4 * k + 1] = static_cast<std::uint8_t>(v >> 8);
                bytes_[4 * k + 2] = static_cast<std::uint8_t>(v >> 16);
                bytes_[4 * k + 3] = static_cast<std::uint8_t>(v >> 24);
            }
            counts_->Write(bytes_.data(), bytes_.size());
            if (!counts_->ok()) {
                failed_ = "counts";
                return false;
            }
        }
        return true;
    }
    const std::string& failed() const { return failed_; }

  private:
    PngBandWriter* png_;
    ReplacingFile* counts_;
    std::vector<std::uint8_t> colours_, bytes_;
    std::string failed_;
};

std::string ReadAll(File& file) {
    std::string data;
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = file.Read(chunk, sizeof chunk)) > 0;)
        data.append(reinterpret_cast<const char*>(chunk), got);
    return data;
}

// The picture of --deep: its text, or the file it names; false after the line that says why.
bool DeepTextOf(const RenderOptions& o, Platform& platform, DeepText& text) {
    std::string error;
    if (o.deep_is_file) {
        if (ReadDeepFile(platform, CommandLinePath(platform, o.deep), text, error)) return true;
        Say(platform, error);
        return false;
    }
    if (ParseDeepTextOrLocation(o.deep, text, error)) return true;
    Say(platform, "bad value for --deep: " + error);
    return false;
}

RenderStats StatsOf(const DeepStats& deep, std::chrono::steady_clock::time_point start,
                    double png_seconds) {
    RenderStats stats;
    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats.png_seconds = png_seconds;
    stats.reference_seconds = deep.reference_seconds;
    stats.table_seconds = deep.table_seconds;
    stats.pixel_seconds = deep.pixel_seconds;
    stats.count_sum = deep.count_sum;
    return stats;
}

}  // namespace

bool ReadDeepFile(Platform& platform, const std::string& path, DeepText& text, std::string& error) {
    std::unique_ptr<File> file = platform.OpenRead(path);
    if (!file) {
        error = "cannot read " + path + ": " + platform.open_error();
        return false;
    }
    // A location file is a few lines; the digits' limit bounds what a deep text can hold.
    const std::string data = ReadAll(*file);
    file->Close();
    if (LooksLikePng(data)) {
        std::string why;
        const std::optional<std::vector<PngText>> texts = ReadPngTexts(path, why);
        if (!texts) {
            error = path + ": " + why;
            return false;
        }
        for (const PngText& t : *texts) {
            if (t.keyword != kDeepPicturePngKeyword) continue;
            if (!ParseDeepText(t.text, text, why)) {
                error = path;
                error += ": ";
                error += why;
                return false;
            }
            return true;
        }
        error = path + ": a PNG without a deep picture (no \"Orvane deep picture\" text)";
        return false;
    }
    std::string why;
    if (!ParseDeepTextOrLocation(data, text, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// The render's steps in their order, each ending said once; a split would hand a dozen
// locals from piece to piece.
// NOLINTNEXTLINE(readability-function-size)
int RunDeepRender(const RenderOptions& o, Platform& platform, RenderStats* stats) {
    const auto start = std::chrono::steady_clock::now();
    IgnoreFileSizeLimitSignal();
    DeepText text;
    std::string error;
    if (!DeepTextOf(o, platform, text)) return 2;
    const int width = o.size, height = o.height > 0 ? o.height : o.size;
    // The colouring: the text's own with the command line's over it; the text then names it.
    TextOptions colour_options;
    const std::optional<Colouring> colouring =
        ChooseColouring(platform, text.options, o.colour, colour_options, error);
    if (!colouring) {
        Say(platform, error);
        return 2;
    }
    text.options = colour_options;
    // Another colouring, 16 bits or the data file: the colour room's output writes the PNG.
    const bool coloured = !colouring->screen_rule() || o.colour.png16 || !o.data.empty();

    // Before any thread starts, so that every one of them has the signals blocked.
    StopSignals signals;
    std::unique_ptr<PngBandWriter> png;
    if (!coloured) {
        png = PngBandWriter::Create(
            platform, o.out, width, height, 16,
            // The deep text, and the software as every PNG of the program names it.
            {{std::string(kDeepPicturePngKeyword), FormatDeepText(text)},
             PicturePngTexts("").back()},
            error);
        if (!png) {
            Say(platform, error);
            return 1;
        }
    }
    std::unique_ptr<ReplacingFile> counts;
    if (!o.counts.empty()) {
        counts = ReplacingFile::Create(platform, o.counts);
        if (!counts) {
            Say(platform, "cannot create " + o.counts + ": " + platform.open_error());
            return 1;
        }
    }
    ProgressLine progress(platform, o.progress.value_or(ProgressLine::ErrorIsTerminal()), height,
                          width);
    DeepControl control;
    int sig = 0;
    control.poll = [&](DeepControl& c) {
        if (const int s = signals.Arrived()) {
            sig = s;
            c.RequestStop();
        }
        progress.UpdatePhase(DeepPhaseName(c.phase()), c.fraction());
    };
    control.pause_point = [&](std::string_view name) { platform.test_hooks().PausePoint(name); };
    control.may_take = [&](std::size_t bytes) { return platform.MayTake(bytes); };
    FileSink sink(png.get(), counts.get());
    std::unique_ptr<DeepOutput> output;
    if (coloured) {
        DeepOutputSetup setup;
        setup.width = width;
        setup.height = height;
        setup.text = text;
        setup.colouring = *colouring;
        setup.png = o.out;
        setup.png16 = o.colour.png16;
        setup.data = o.data;
        setup.distance = o.distance;
        setup.exr = o.exr;
        output = DeepOutput::Create(platform, setup, &sink, error);
        if (!output) {
            Say(platform, error);
            return 1;
        }
    }
    DeepRequest request;
    request.text = text;
    request.width = width, request.height = height;
    request.threads = o.threads;
    request.vector_width = o.vector_width;
    if (output) request.wants = output->wants();
    std::shared_ptr<const DeepReference> reference;
    DeepStats deep_stats;
    const DeepOutcome outcome =
        RenderDeep(request, reference, output ? static_cast<DeepRowSink&>(*output) : sink, control,
                   &deep_stats);
    reference.reset();
    if (outcome == DeepOutcome::Done) {
        if (const int s = signals.Arrived()) sig = s;
    }
    const auto fail_write = [&](const std::string& name) {
        progress.Break();
        png.reset();
        counts.reset();
        output.reset();
        Say(platform, "cannot write " + name + ": the disk is full or the write failed");
        return 1;
    };
    if (outcome == DeepOutcome::Stopped || sig != 0) {
        progress.Break();
        png.reset();  // the temporary files go with them
        counts.reset();
        output.reset();
        Say(platform, "render stopped; " + o.out + " was not written");
        return 128 + sig;
    }
    if (outcome == DeepOutcome::NoMemory) {
        progress.Break();
        Say(platform, "not enough memory for a deep render of " + std::to_string(width) + " x " +
                          std::to_string(height));
        return 1;
    }
    if (outcome == DeepOutcome::SinkFailed && (!output || output->also_failed())) {
        return fail_write(sink.failed() == "counts" ? o.counts : o.out);
    }
    // The colour room's output says which of its files failed.
    const auto output_failed = [&] {
        progress.Break();
        counts.reset();
        output.reset();
        Say(platform, error);
        return 1;
    };
    if (outcome == DeepOutcome::SinkFailed) {
        output->Finish(error);
        return output_failed();
    }
    if (counts && !counts->Commit()) return fail_write(o.counts);
    if (output && !output->Finish(error)) return output_failed();
    if (png && !png->Finish()) return fail_write(o.out);
    progress.Finish();
    if (stats) {
        *stats =
            StatsOf(deep_stats, start, png ? png->png_time().count() : output->png_time().count());
    }
    return 0;
}

}  // namespace orvane
