// SPDX-License-Identifier: MIT
// Command-line parsing: one table of every option, with the forms that take it and what its
// value does; the form is chosen first (--render given, else --help, --version,
// --print-picture or --thumbnail, else --headless, else the window), then each argument is
// looked up in the table. -h, -v and -V are the short forms of --help and --version; any other
// word that begins with '-' is an option, and one the table lacks points to --help.
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "deep/deep_text.h"
#include "platform/clock_text.h"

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

std::string ReadScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw OptionsError("cannot read key script file " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

float ParseReal(const std::string& text, const std::string& option) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
        end != text.c_str() + text.size() || !std::isfinite(value)) {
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

Picture ParsePictureOption(const std::string& text) {
    std::string error;
    std::optional<Picture> picture = ParsePicture(text, error);
    if (!picture) throw OptionsError("bad value for --picture: " + error);
    return *picture;
}

// A width by its name (scalar, sse2, avx2, avx-512 in any case), which this processor must run.
VectorWidth ParseVectorWidth(const std::string& text) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    for (VectorWidth w :
         {VectorWidth::Scalar, VectorWidth::Lanes128, VectorWidth::Avx2, VectorWidth::Avx512}) {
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

// The forms of the command line.
enum Form : unsigned {
    kWindow = 1,     // orvane [OPTION...] [FILE]
    kHeadless = 2,   // orvane --headless [OPTION...] [FILE]
    kRender = 4,     // orvane --render OUT.png --size N ...
    kAlone = 8,      // --help, --version, --print-picture FILE, --print-deep FILE,
                     // --thumbnail FILE OUT.png SIZE
    kRecolour = 16,  // orvane --recolour DATA.exr [OPTION...] OUT.png
    kMovie = 32,     // orvane --movie PLAN OUT.mp4 [OPTION...]
};

const char* FormName(Form form) {
    switch (form) {
        case kWindow:
            return "the window";
        case kHeadless:
            return "--headless";
        case kRender:
            return "--render";
        case kRecolour:
            return "--recolour";
        case kMovie:
            return "--movie";
        case kAlone:
            break;
    }
    return "--help, --version, --print-picture, --print-deep or --thumbnail";
}

// What the parse collects before the options are checked as a whole.
struct Parse {
    Options o;
    RenderOptions r;
    RecolourOptions rc;
    MovieOptions mv;
    bool have_size = false;
    std::string size;  // --size as given: N, or WxH for a deep picture
    std::string script;
    bool have_script = false;
};

// A colouring option of the command line, checked now; a palette file is read by the render.
void AddColourOption(Parse& p, const std::string& key, const std::string& value) {
    std::string error;
    if (value.empty()) throw OptionsError("empty value for --" + key);
    if (!CheckColourOption(key, value, error)) throw OptionsError("--" + key + ": " + error);
    p.r.colour.options.emplace_back(key, value);
    p.rc.colour.options.emplace_back(key, value);
}

struct OptionRule {
    const char* name;
    int values;  // how many values follow
    unsigned forms;
    std::function<void(Parse&, const std::vector<std::string>&)> apply;
};

// One table of every option, read top to bottom: its length is the options' number.
// NOLINTNEXTLINE(readability-function-size)
const std::vector<OptionRule>& OptionTable() {
    using V = const std::vector<std::string>&;
    static const std::vector<OptionRule> table = {
        {"--help", 0, kAlone, [](Parse& p, V) { p.o.help = true; }},
        {"--version", 0, kAlone, [](Parse& p, V) { p.o.version = true; }},
        {"--print-picture", 1, kAlone,
         [](Parse& p, V v) {
             p.o.print_picture = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --print-picture");
         }},
        {"--print-deep", 1, kAlone,
         [](Parse& p, V v) {
             p.o.print_deep = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --print-deep");
         }},
        {"--thumbnail", 3, kAlone,
         [](Parse& p, V v) {
             p.o.thumbnail =
                 Options::Thumbnail{v[0], v[1],
                                    ParseInRange(v[2], "--thumbnail", RenderOptions::kMinSize,
                                                 RenderOptions::kMaxSize)};
             if (v[0].empty() || v[1].empty())
                 throw OptionsError("empty file name for --thumbnail");
         }},
        {"--headless", 0, kHeadless, [](Parse& p, V) { p.o.headless = true; }},
        {"--keys", 1, kHeadless, [](Parse& p, V v) { p.script += v[0], p.have_script = true; }},
        {"--keys-file", 1, kHeadless,
         [](Parse& p, V v) { p.script += ReadScriptFile(v[0]), p.have_script = true; }},
        {"--screenshot", 1, kHeadless, [](Parse& p, V v) { p.o.screenshot = v[0]; }},
        {"--text", 1, kHeadless, [](Parse& p, V v) { p.o.text = v[0]; }},
        {"--text-colours", 1, kHeadless, [](Parse& p, V v) { p.o.text_colours = v[0]; }},
        {"--state", 1, kHeadless, [](Parse& p, V v) { p.o.state = v[0]; }},
        {"--iter", 1, kHeadless, [](Parse& p, V v) { p.o.iter = v[0]; }},
        {"--fail-alloc", 1, kHeadless | kRender,
         [](Parse& p, V v) { p.o.faults.fail_alloc = ParseList(v[0], "--fail-alloc"); }},
        {"--fail-open", 1, kHeadless | kRender | kRecolour | kMovie,
         [](Parse& p, V v) { p.o.faults.fail_open = ParseList(v[0], "--fail-open"); }},
        {"--disk-full-after", 1, kHeadless | kRender | kRecolour | kMovie,
         [](Parse& p, V v) {
             p.o.faults.disk_full_after = ParseLong(v[0], "--disk-full-after", 0);
         }},
        // Tests only: a named point of a save, load or escape where the run waits.
        {"--pause-at", 1, kHeadless | kRender | kMovie, [](Parse& p, V v) { p.o.pause.at = v[0]; }},
        {"--pause-file", 1, kHeadless | kRender | kMovie,
         [](Parse& p, V v) { p.o.pause.file = v[0]; }},
        {"--clock", 1, kHeadless,
         [](Parse& p, V v) {
             p.o.clock = ParseClockText(v[0]);
             if (!p.o.clock) {
                 throw OptionsError("bad value for --clock: '" + v[0] +
                                    "' (want YYYY-MM-DD HH:MM:SS)");
             }
         }},
        // Hidden: the first set is the start-up's, the second the return from the shell.
        {"--fail-graphics-from", 1, kHeadless,
         [](Parse& p, V v) {
             p.o.fail_graphics_from =
                 static_cast<int>(std::min(ParseLong(v[0], "--fail-graphics-from", 1), 1L << 30));
         }},
        {"--threads", 1, kWindow | kHeadless | kRender | kMovie,
         [](Parse& p, V v) {
             p.o.threads = p.r.threads = p.mv.threads =
                 ParseInRange(v[0], "--threads", 1, Options::kMaxThreads);
         }},
        {"--vector-width", 1, kWindow | kHeadless | kRender | kMovie,
         [](Parse& p, V v) {
             p.o.vector_width = p.r.vector_width = p.mv.vector_width = ParseVectorWidth(v[0]);
         }},
        {"--picture", 1, kWindow | kHeadless | kRender,
         [](Parse& p, V v) { p.o.picture = p.r.picture = ParsePictureOption(v[0]); }},
        {"--render", 1, kRender,
         [](Parse& p, V v) {
             p.r.out = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --render");
         }},
        {"--size", 1, kRender,
         [](Parse& p, V v) {
             p.size = v[0];
             p.have_size = true;
         }},
        {"--deep", 1, kWindow | kHeadless | kRender,
         [](Parse& p, V v) {
             if (v[0].empty()) throw OptionsError("empty value for --deep");
             p.o.deep = p.r.deep = v[0];
             // A deep text holds commas; anything else names a file.
             p.o.deep_is_file = p.r.deep_is_file = v[0].find(',') == std::string::npos;
             if (!p.r.deep_is_file) {
                 DeepText text;
                 std::string error;
                 if (!ParseDeepTextOrLocation(v[0], text, error))
                     throw OptionsError("bad value for --deep: " + error);
             }
         }},
        {"--counts", 1, kRender,
         [](Parse& p, V v) {
             p.r.counts = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --counts");
         }},
        {"--from", 1, kRender,
         [](Parse& p, V v) {
             p.r.from = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --from");
         }},
        {"--comp", 1, kRender,
         [](Parse& p, V v) { p.r.comp = ParseInRange(v[0], "--comp", 4, 32000); }},
        {"--cmod", 1, kRender,
         [](Parse& p, V v) { p.r.cmod = ParseInRange(v[0], "--cmod", 2, 254); }},
        {"--conx", 1, kRender, [](Parse& p, V v) { p.r.conx = ParseReal(v[0], "--conx"); }},
        {"--cony", 1, kRender, [](Parse& p, V v) { p.r.cony = ParseReal(v[0], "--cony"); }},
        {"--view-size", 1, kHeadless,
         [](Parse& p, V v) {
             const std::size_t x = v[0].find('x');
             if (x == std::string::npos) {
                 throw OptionsError("bad value for --view-size: '" + v[0] + "' (want WxH)");
             }
             p.o.view_width = ParseInRange(v[0].substr(0, x), "--view-size", 1, 16384);
             p.o.view_height = ParseInRange(v[0].substr(x + 1), "--view-size", 1, 16384);
         }},
        {"--view-text", 1, kHeadless, [](Parse& p, V v) { p.o.view_text = v[0]; }},
        {"--view-counts", 1, kHeadless, [](Parse& p, V v) { p.o.view_counts = v[0]; }},
        {"--recolour", 1, kRecolour,
         [](Parse& p, V v) {
             p.rc.data = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --recolour");
         }},
        {"--colour", 1, kRender | kRecolour,
         [](Parse& p, V v) { AddColourOption(p, "colour", v[0]); }},
        {"--palette", 1, kRender | kRecolour,
         [](Parse& p, V v) { AddColourOption(p, "palette", v[0]); }},
        {"--palette-offset", 1, kRender | kRecolour,
         [](Parse& p, V v) { AddColourOption(p, "palette-offset", v[0]); }},
        {"--palette-density", 1, kRender | kRecolour,
         [](Parse& p, V v) { AddColourOption(p, "palette-density", v[0]); }},
        {"--interior", 1, kRender | kRecolour,
         [](Parse& p, V v) { AddColourOption(p, "interior", v[0]); }},
        {"--data", 1, kRender,
         [](Parse& p, V v) {
             p.r.data = v[0];
             if (v[0].empty()) throw OptionsError("empty file name for --data");
         }},
        {"--distance", 0, kRender, [](Parse& p, V) { p.r.distance = true; }},
        {"--png16", 0, kRender | kRecolour,
         [](Parse& p, V) { p.r.colour.png16 = p.rc.colour.png16 = true; }},
        {"--progress", 0, kRender | kMovie,
         [](Parse& p, V) { p.r.progress = p.mv.progress = true; }},
        {"--no-progress", 0, kRender | kMovie,
         [](Parse& p, V) { p.r.progress = p.mv.progress = false; }},
        {"--movie", 2, kMovie,
         [](Parse& p, V v) {
             if (v[0].empty() || v[1].empty()) throw OptionsError("empty file name for --movie");
             p.mv.plan = v[0];
             p.mv.out = v[1];
         }},
        {"--work", 1, kMovie,
         [](Parse& p, V v) {
             if (v[0].empty()) throw OptionsError("empty folder name for --work");
             p.mv.work = v[0];
         }},
        {"--keyframes", 1, kMovie,
         [](Parse& p, V v) {
             const std::size_t colon = v[0].find(':');
             if (colon == std::string::npos)
                 throw OptionsError("bad value for --keyframes: not START:COUNT");
             const int start = ParseInRange(v[0].substr(0, colon), "--keyframes START", 0, 1 << 30);
             const int count =
                 ParseInRange(v[0].substr(colon + 1), "--keyframes COUNT", 1, 1 << 30);
             p.mv.slice = std::make_pair(start, count);
         }},
        {"--assemble", 0, kMovie, [](Parse& p, V) { p.mv.assemble = true; }},
        {"--print-keyframes", 0, kMovie, [](Parse& p, V) { p.mv.print_keyframes = true; }},
    };
    return table;
}

const OptionRule* FindRule(const std::string& name) {
    for (const OptionRule& rule : OptionTable()) {
        if (name == rule.name) return &rule;
    }
    return nullptr;
}

// An option rather than a file name: any word that begins with '-' but "-" itself.
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// The short forms of --help and --version, as most programs take them; any other option as given.
std::string LongForm(const std::string& arg) {
    if (arg == "-h") return "--help";
    if (arg == "-v" || arg == "-V") return "--version";
    return arg;
}

// An argument as an option's name and the value joined to it with '=', when it has one.
struct Word {
    std::string name;
    std::optional<std::string> joined;
};

Word SplitWord(const std::string& arg) {
    Word w{LongForm(arg), std::nullopt};
    const std::size_t equals = w.name.find('=');
    if (w.name.rfind("--", 0) == 0 && equals != std::string::npos) {
        w.joined = w.name.substr(equals + 1);
        w.name.resize(equals);
    }
    return w;
}

// The form is that of the options given, not of the words that are their values (in
// `--keys --render` the second word is the script).
Form ChooseForm(const std::vector<std::string>& args) {
    bool movie = false, render = false, recolour = false, alone = false, headless = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!IsOption(args[i])) continue;
        const Word w = SplitWord(args[i]);
        const OptionRule* rule = FindRule(w.name);
        if (!rule) continue;  // the parse names it
        if (!w.joined) i += static_cast<std::size_t>(rule->values);
        if (w.name == "--movie") movie = true;
        if (w.name == "--render") render = true;
        if (w.name == "--recolour") recolour = true;
        if (rule->forms == kAlone) alone = true;
        if (w.name == "--headless") headless = true;
    }
    if (movie) return kMovie;
    if (render) return kRender;
    if (recolour) return kRecolour;
    if (alone) return kAlone;
    return headless ? kHeadless : kWindow;
}

// A deep picture's --size: N (N x N) or WxH, each from 1 to 32768.
void ParseDeepSize(const std::string& text, RenderOptions& r) {
    const std::size_t x = text.find('x');
    const auto side = [&](const std::string& part) {
        long value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 1 ||
            value > RenderOptions::kMaxSize) {
            throw OptionsError("bad value for --size: '" + text +
                               "' (want N or WxH, each 1 to 32768)");
        }
        return static_cast<int>(value);
    };
    if (x == std::string::npos) {
        r.size = r.height = side(text);
    } else {
        r.size = side(text.substr(0, x));
        r.height = side(text.substr(x + 1));
    }
}

void CheckDeepRender(Parse& p) {
    RenderOptions& r = p.r;
    if (!p.have_size) throw OptionsError("--render needs --size N or WxH (1 to 32768)");
    ParseDeepSize(p.size, r);
    if (!r.from.empty() || r.picture) {
        throw OptionsError("--deep goes without --from and --picture");
    }
    if (r.comp || r.cmod || r.conx || r.cony) {
        throw OptionsError("--comp, --cmod, --conx and --cony go with --picture, not --deep");
    }
    if (r.distance && r.data.empty()) throw OptionsError("--distance goes with --data FILE");
    p.o.render = r;
}

void CheckRender(Parse& p) {
    RenderOptions& r = p.r;
    if (r.out.empty()) throw OptionsError("--render needs an output file");
    if (!r.deep.empty()) return CheckDeepRender(p);
    if (!r.counts.empty()) throw OptionsError("--counts goes with --deep");
    if (!r.data.empty() || r.distance) throw OptionsError("--data and --distance go with --deep");
    if (!p.have_size) throw OptionsError("--render needs --size N (20 to 32768)");
    r.size = ParseInRange(p.size, "--size", RenderOptions::kMinSize, RenderOptions::kMaxSize);
    if (r.from.empty() == !r.picture) {
        throw OptionsError("--render needs either --from FILE or --picture " +
                           std::string(kPictureForm));
    }
    if (!r.from.empty() && (r.comp || r.cmod || r.conx || r.cony)) {
        throw OptionsError(
            "--comp, --cmod, --conx and --cony go with --picture; --from takes "
            "them from the file");
    }
    // A render draws only the four engines' pictures, and a square of some size.
    if (r.picture && ((r.picture->SET != 0 && r.picture->SET != 1) ||
                      (r.picture->CALC != 0 && r.picture->CALC != 1))) {
        throw OptionsError("bad value for --picture: a render needs SET and CALC 0 or 1");
    }
    if (r.picture && !(r.picture->SQSW > 0.0f)) {
        throw OptionsError("bad value for --picture: a render needs SQSW above 0");
    }
    // The counts alone carry no continuous part or distance estimate.
    if (const std::optional<ColourMode> mode = r.colour.mode();
        mode == ColourMode::kSmooth || mode == ColourMode::kDistance) {
        throw OptionsError(std::string("--colour ") + ColourModeName(*mode) +
                           " needs a deep picture: open the picture as a deep picture "
                           "(--deep) to colour it so");
    }
    p.o.render = r;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    const Form form = ChooseForm(args);
    Parse p;
    std::size_t alone = 0;  // options of the forms that go alone
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::vector<std::string> values;
        const bool dashed = IsOption(name);
        if (dashed) {
            Word w = SplitWord(name);
            name = std::move(w.name);
            if (w.joined) values.push_back(std::move(*w.joined));
        }
        if (!dashed) {
            // The recolouring's PNG.
            if (form == kRecolour) {
                if (!p.rc.out.empty()) {
                    throw OptionsError("one PNG at a time: '" + p.rc.out + "' and '" + name + "'");
                }
                if (name.empty()) throw OptionsError("empty file name");
                p.rc.out = name;
                continue;
            }
            // One file to open; the window and headless runs take it.
            if (form != kWindow && form != kHeadless) {
                throw OptionsError("unexpected argument '" + name + "' (see orvane --help)");
            }
            if (!p.o.open.empty()) {
                throw OptionsError("one file at a time: '" + p.o.open + "' and '" + name + "'");
            }
            if (name.empty()) throw OptionsError("empty file name");
            p.o.open = name;
            continue;
        }
        const OptionRule* rule = FindRule(name);
        if (!rule) throw OptionsError("unknown option '" + name + "' (see orvane --help)");
        if ((rule->forms & form) == 0) {
            throw OptionsError("option '" + name + "' does not go with " + FormName(form) +
                               " (see orvane --help)");
        }
        if (!values.empty() && rule->values != 1) {
            throw OptionsError("option '" + name + "' takes " +
                               (rule->values == 0 ? "no value" : "its values apart"));
        }
        while (static_cast<int>(values.size()) < rule->values) {
            if (i + 1 >= args.size()) throw OptionsError("missing value for " + name);
            values.push_back(args[++i]);
        }
        if (rule->forms == kAlone) ++alone;
        rule->apply(p, values);
    }
    if (form == kAlone && alone != 1) {
        throw OptionsError(
            "--help, --version, --print-picture, --print-deep and --thumbnail go alone "
            "(see orvane --help)");
    }
    if (p.o.pause.at.empty() != p.o.pause.file.empty()) {
        throw OptionsError("--pause-at and --pause-file go together");
    }
    if (form == kRender) {
        CheckRender(p);
        return p.o;
    }
    if (form == kMovie) {
        if (p.mv.slice && p.mv.assemble)
            throw OptionsError("--keyframes and --assemble do not go together");
        p.o.movie = p.mv;
        return p.o;
    }
    if (form == kRecolour) {
        if (p.rc.out.empty()) throw OptionsError("--recolour needs the PNG to write (OUT.png)");
        p.o.recolour = p.rc;
        return p.o;
    }
    if (p.o.picture && !p.o.open.empty()) {
        throw OptionsError("--picture and a file to open do not go together");
    }
    if (p.have_script) {
        try {
            p.o.keys = ParseKeyScript(p.script);
        } catch (const KeyScriptError& e) {
            throw OptionsError(e.what());
        }
    }
    return p.o;
}

}  // namespace orvane
