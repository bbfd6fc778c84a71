// Command-line parsing.
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "files/image_file.h"

namespace orvane {

namespace {

long ParseLong(const std::string& text, const std::string& option, long lo) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo) {
        throw OptionsError("bad value for " + option + ": '" + text + "'");
    }
    return value;
}

std::set<long> ParseList(const std::string& text, const std::string& option) {
    std::set<long> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) values.insert(ParseLong(item, option, 1));
    if (values.empty()) throw OptionsError("empty list for " + option);
    return values;
}

// "YYYY-MM-DD HH:MM:SS" (or with a T between date and time).
LocalTime ParseClock(const std::string& text) {
    LocalTime t{};
    char sep = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &t.year, &t.month, &t.day, &sep,
                    &t.hour, &t.minute, &t.second) != 7 ||
        (sep != ' ' && sep != 'T') || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
        t.second > 60) {
        throw OptionsError("bad value for --clock: '" + text + "' (want YYYY-MM-DD HH:MM:SS)");
    }
    return t;
}

std::string ReadScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw OptionsError("cannot read key script file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A window whose every sample, resume position and magnification an image file of it holds:
// finite, and its corner and side each within a quarter of the loader's bound, so that the
// samples past the far corner (a step beyond it, one more after an alter-mode step) stay inside.
bool WithinImageFileReach(const Options::Picture& p) {
    const double reach = kFarthestCoordinate / 4.0;
    return std::fabs(p.ulcx) <= reach && std::fabs(p.ulcy) <= reach && p.sqsw <= reach &&
           std::isfinite(static_cast<float>(4.0 / p.sqsw));
}

// "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER", within the ranges alter mode keeps and a window that the
// program's image files hold.
Options::Picture ParsePicture(const std::string& text) {
    Options::Picture p;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%f,%f,%f,%d,%d%c", &p.set, &p.calc, &p.ulcx, &p.ulcy,
                    &p.sqsw, &p.pixs, &p.iter, &tail) != 7 ||
        (p.set != 0 && p.set != 1) || (p.calc != 0 && p.calc != 1) || !(p.sqsw > 0.0f) ||
        p.pixs < 20 || p.pixs > 650 || p.iter < 30 || p.iter > 254 || !WithinImageFileReach(p)) {
        throw OptionsError("bad value for --picture: '" + text +
                           "' (want SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER)");
    }
    return p;
}

float ParseReal(const std::string& text, const std::string& option) {
    float value = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%f%c", &value, &tail) != 1 || !std::isfinite(value)) {
        throw OptionsError("bad value for " + option + ": '" + text + "'");
    }
    return value;
}

int ParseInRange(const std::string& text, const std::string& option, long lo, long hi) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        throw OptionsError("bad value for " + option + ": '" + text + "' (want " +
                           std::to_string(lo) + " to " + std::to_string(hi) + ")");
    }
    return static_cast<int>(value);
}

// --render's "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER": PIXS is there to match --picture and the
// panel, and not used; the render's size is --size.
RenderOptions::Picture ParseRenderPicture(const std::string& text) {
    RenderOptions::Picture p;
    int pixs = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%f,%f,%f,%d,%d%c", &p.set, &p.calc, &p.ulcx, &p.ulcy,
                    &p.sqsw, &pixs, &p.iter, &tail) != 7 ||
        (p.set != 0 && p.set != 1) || (p.calc != 0 && p.calc != 1) || !std::isfinite(p.ulcx) ||
        !std::isfinite(p.ulcy) || !(p.sqsw > 0.0f) || !std::isfinite(p.sqsw) || p.iter < 30 ||
        p.iter > 254) {
        throw OptionsError("bad value for --picture: '" + text +
                           "' (want SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER)");
    }
    return p;
}

// The options of `orvane --render OUT.png --size N ...`, a run of its own.
Options ParseRenderOptions(const std::vector<std::string>& args) {
    Options o;
    RenderOptions r;
    bool have_size = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw OptionsError("missing value for " + a);
            return args[++i];
        };
        if (a == "--render") {
            r.out = value();
            if (r.out.empty()) throw OptionsError("empty file name for --render");
        } else if (a == "--size") {
            r.size = ParseInRange(value(), a, RenderOptions::kMinSize, RenderOptions::kMaxSize);
            have_size = true;
        } else if (a == "--from") {
            r.from = value();
            if (r.from.empty()) throw OptionsError("empty file name for --from");
        } else if (a == "--picture") {
            r.picture = ParseRenderPicture(value());
        } else if (a == "--comp") {
            r.comp = ParseInRange(value(), a, 4, 32000);
        } else if (a == "--cmod") {
            r.cmod = ParseInRange(value(), a, 2, 254);
        } else if (a == "--conx") {
            r.conx = ParseReal(value(), a);
        } else if (a == "--cony") {
            r.cony = ParseReal(value(), a);
        } else if (a == "--threads") {
            r.threads = static_cast<int>(std::min(ParseLong(value(), a, 1), 4096L));
        } else if (a == "--progress") {
            r.progress = true;
        } else if (a == "--no-progress") {
            r.progress = false;
        } else if (a == "--fail-open") {
            o.faults.fail_open = ParseList(value(), a);
        } else if (a == "--disk-full-after") {
            o.faults.disk_full_after = ParseLong(value(), a, 0);
        } else if (a == "--pause-at") {
            o.pause.at = value();
        } else if (a == "--pause-file") {
            o.pause.file = value();
        } else {
            throw OptionsError("unknown option '" + a +
                               "' for --render (see README: orvane --render OUT.png --size N ...)");
        }
    }
    if (!have_size) throw OptionsError("--render needs --size N (20 to 32768)");
    if (o.pause.at.empty() != o.pause.file.empty()) {
        throw OptionsError("--pause-at and --pause-file go together");
    }
    if (r.from.empty() == !r.picture) {
        throw OptionsError("--render needs either --from FILE or --picture "
                           "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER");
    }
    if (!r.from.empty() && (r.comp || r.cmod || r.conx || r.cony)) {
        throw OptionsError("--comp, --cmod, --conx and --cony go with --picture; --from takes "
                           "them from the file");
    }
    o.render = r;
    return o;
}

// A width by its name (scalar, sse2, avx2, avx-512 in any case), which this processor must run.
VectorWidth ParseVectorWidth(const std::string& text) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    for (VectorWidth w :
         {VectorWidth::Scalar, VectorWidth::Sse2, VectorWidth::Avx2, VectorWidth::Avx512}) {
        if (lower(WidthName(w)) != lower(text)) continue;
        if (!WidthSupported(w)) {
            throw OptionsError("this processor cannot run the " + std::string(WidthName(w)) +
                               " loops (--vector-width)");
        }
        return w;
    }
    throw OptionsError("bad value for --vector-width: '" + text +
                       "' (want scalar, SSE2, AVX2 or AVX-512)");
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--render") != args.end()) {
        return ParseRenderOptions(args);
    }
    Options o;
    std::string script;
    bool have_script = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw OptionsError("missing value for " + a);
            return args[++i];
        };
        if (a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--keys") {
            script += value(), have_script = true;
        } else if (a == "--keys-file") {
            script += ReadScriptFile(value()), have_script = true;
        } else if (a == "--screenshot") {
            o.screenshot = value();
        } else if (a == "--text") {
            o.text = value();
        } else if (a == "--text-colours") {
            o.text_colours = value();
        } else if (a == "--state") {
            o.state = value();
        } else if (a == "--iter") {
            o.iter = value();
        } else if (a == "--fail-alloc") {
            o.faults.fail_alloc = ParseList(value(), a);
        } else if (a == "--fail-open") {
            o.faults.fail_open = ParseList(value(), a);
        } else if (a == "--disk-full-after") {
            o.faults.disk_full_after = ParseLong(value(), a, 0);
        } else if (a == "--pause-at") {
            // Tests only: a named point of a save, load or escape where the run waits.
            o.pause.at = value();
        } else if (a == "--pause-file") {
            o.pause.file = value();
        } else if (a == "--clock") {
            o.clock = ParseClock(value());
        } else if (a == "--fail-graphics-from") {
            // Hidden: the first set is the start-up's, the second the return from the shell.
            o.fail_graphics_from = static_cast<int>(std::min(ParseLong(value(), a, 1), 1L << 30));
        } else if (a == "--threads") {
            o.threads = static_cast<int>(ParseLong(value(), a, 1));
        } else if (a == "--vector-width") {
            o.vector_width = ParseVectorWidth(value());
        } else if (a == "--picture") {
            o.picture = ParsePicture(value());
        } else {
            throw OptionsError("unknown option '" + a + "' (see README: orvane [--headless ...])");
        }
    }
    if (!o.headless && !o.help && !o.version && args.size() > 0) {
        throw OptionsError("options need --headless; the interactive program takes none");
    }
    if (o.pause.at.empty() != o.pause.file.empty()) {
        throw OptionsError("--pause-at and --pause-file go together");
    }
    if (have_script) {
        try {
            o.keys = ParseKeyScript(script);
        } catch (const KeyScriptError& e) {
            throw OptionsError(e.what());
        }
    }
    return o;
}

}  // namespace orvane
