// Command-line parsing.
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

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

// "SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER", within the ranges alter mode keeps.
Options::Picture ParsePicture(const std::string& text) {
    Options::Picture p;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%f,%f,%f,%d,%d%c", &p.set, &p.calc, &p.ulcx, &p.ulcy,
                    &p.sqsw, &p.pixs, &p.iter, &tail) != 7 ||
        (p.set != 0 && p.set != 1) || (p.calc != 0 && p.calc != 1) || !(p.sqsw > 0.0f) ||
        p.pixs < 20 || p.pixs > 650 || p.iter < 30 || p.iter > 254) {
        throw OptionsError("bad value for --picture: '" + text +
                           "' (want SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER)");
    }
    return p;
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
    Options o;
    std::string script;
    bool have_script = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw OptionsError("missing value for " + a);
            return args[++i];
        };
        if (a == "--headless") {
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
    if (!o.headless && args.size() > 0) {
        throw OptionsError("options need --headless; the interactive program takes none");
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
