// SPDX-License-Identifier: MIT
// The four palette file formats. Each reader walks the text line by line and names the first
// line that does not fit.
#include "colour/palette_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

namespace orvane {

namespace {

constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
constexpr int kUgrEntries = 400;

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsText(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == 0x7f || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
    });
}

// A whole number at the front of `s` (after blanks), within [lo, hi]; `s` moves past it.
std::optional<long> TakeNumber(std::string_view& s, long lo, long hi) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || v < lo || v > hi) return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return v;
}

// `R G B` at the front of `line`, each 0 to 255 and followed by a blank or the end; the rest
// (a comment or a colour's name) is left in `line`.
std::optional<Rgb8> TakeRgb(std::string_view& line) {
    Rgb8 c;
    for (std::uint8_t* v : {&c.r, &c.g, &c.b}) {
        const std::optional<long> n = TakeNumber(line, 0, 255);
        if (!n || (!line.empty() && line.front() != ' ' && line.front() != '\t')) {
            return std::nullopt;
        }
        *v = static_cast<std::uint8_t>(*n);
    }
    return c;
}

std::string LineError(std::size_t index, const std::string& why) {
    return "line " + std::to_string(index + 1) + ": " + why;
}

bool Add(Palette& p, Rgb8 c, std::string& error) {
    if (p.entries.size() == Palette::kMaxEntries) {
        error = "more than " + std::to_string(Palette::kMaxEntries) + " colours";
        return false;
    }
    p.entries.push_back(c);
    return true;
}

// A palette file must give at least one colour.
std::optional<Palette> NotEmpty(Palette p, std::string& error) {
    if (p.entries.empty()) {
        error = "no colours";
        return std::nullopt;
    }
    return p;
}

std::optional<Palette> ParseMap(std::string_view text, std::string& error) {
    Palette p;
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (Trim(line).empty()) continue;
        const std::optional<Rgb8> c = TakeRgb(line);
        if (!c) {
            error = LineError(i, "want R G B, each from 0 to 255");
            return std::nullopt;
        }
        if (!Add(p, *c, error)) return std::nullopt;
    }
    return NotEmpty(std::move(p), error);
}

std::optional<Palette> ParseGpl(std::string_view text, std::string& error) {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || Trim(lines[0]) != "GIMP Palette") {
        error = "the first line is not 'GIMP Palette'";
        return std::nullopt;
    }
    Palette p;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:")) {
            continue;
        }
        const std::optional<Rgb8> c = TakeRgb(line);
        if (!c) {
            error = LineError(i, "want R G B, each from 0 to 255, and a name or nothing");
            return std::nullopt;
        }
        if (!Add(p, *c, error)) return std::nullopt;
    }
    return NotEmpty(std::move(p), error);
}

// `key=` followed by a whole number, anywhere in `line` at the start of a word.
std::optional<long> FindValue(std::string_view line, std::string_view key, long lo, long hi,
                              bool& present) {
    present = false;
    for (std::size_t at = line.find(key); at != std::string_view::npos;
         at = line.find(key, at + 1)) {
        if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t') continue;
        present = true;
        std::string_view rest = line.substr(at + key.size());
        const std::optional<long> v = TakeNumber(rest, lo, hi);
        if (v && !rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
        return v;
    }
    return std::nullopt;
}

std::optional<Palette> ParseUgr(std::string_view text, std::string& error) {
    const std::vector<std::string_view> lines = Lines(text);
    std::size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i == lines.size() || Trim(lines[i]).empty() || Trim(lines[i]).back() != '{') {
        error = "no gradient: the first line is not 'NAME {'";
        return std::nullopt;
    }
    std::vector<std::pair<int, Rgb8>> stops;
    bool closed = false;
    // The colour stops are those of the `gradient:` section; `opacity:` has stops of its own.
    bool colours = true;
    for (++i; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line == "}") {
            closed = true;
            break;
        }
        if (!line.empty() && line.back() == ':' && line.find_first_of(" \t=") == line.npos) {
            colours = line == "gradient:";
            continue;
        }
        if (!colours) continue;
        bool has_index = false, has_colour = false;
        const std::optional<long> index = FindValue(line, "index=", 0, kUgrEntries - 1, has_index);
        const std::optional<long> colour = FindValue(line, "color=", 0, 0xffffff, has_colour);
        if (!has_index && !has_colour) continue;
        if (!index || !colour) {
            error = LineError(i, "want index= from 0 to 399 and color= from 0 to 16777215");
            return std::nullopt;
        }
        const auto c = static_cast<std::uint32_t>(*colour);
        stops.emplace_back(static_cast<int>(*index),
                           Rgb8{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                static_cast<std::uint8_t>(c >> 16)});
    }
    if (!closed) {
        error = "the gradient has no closing '}': the file is cut short";
        return std::nullopt;
    }
    if (stops.empty()) {
        error = "the gradient has no colour stops";
        return std::nullopt;
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each entry blends the stops on either side of it, the last stop leading round to the
    // first one entry-count further on.
    Palette p;
    for (int e = 0; e < kUgrEntries; ++e) {
        std::size_t k = 0;
        while (k + 1 < stops.size() && stops[k + 1].first <= e) ++k;
        int a_at = stops[k].first, b_at;
        Rgb8 a = stops[k].second, b;
        if (e < stops.front().first) {
            a_at = stops.back().first - kUgrEntries;
            a = stops.back().second;
            b_at = stops.front().first;
            b = stops.front().second;
        } else if (k + 1 < stops.size()) {
            b_at = stops[k + 1].first;
            b = stops[k + 1].second;
        } else {
            b_at = stops.front().first + kUgrEntries;
            b = stops.front().second;
        }
        const int span = b_at - a_at, at = e - a_at;
        auto mix = [&](std::uint8_t x, std::uint8_t y) {
            return span <= 0
                       ? x
                       : static_cast<std::uint8_t>((x * (span - at) + y * at + span / 2) / span);
        };
        p.entries.push_back(Rgb8{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
    }
    return p;
}

std::optional<Palette> ParseKfr(std::string_view text, std::string& error) {
    const std::vector<std::string_view> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (!line.starts_with("Colors:")) continue;
        line.remove_prefix(7);
        std::vector<std::uint8_t> values;
        while (!Trim(line).empty()) {
            const std::optional<long> v = TakeNumber(line, 0, 255);
            line = Trim(line);
            if (!v || (!line.empty() && line.front() != ',')) {
                error = LineError(i, "Colors: wants numbers from 0 to 255 between commas");
                return std::nullopt;
            }
            values.push_back(static_cast<std::uint8_t>(*v));
            if (!line.empty()) line.remove_prefix(1);
        }
        if (values.empty() || values.size() % 3 != 0) {
            error = LineError(i, "Colors: wants R,G,B three at a time");
            return std::nullopt;
        }
        Palette p;
        for (std::size_t k = 0; k < values.size(); k += 3) {
            if (!Add(p, Rgb8{values[k], values[k + 1], values[k + 2]}, error)) return std::nullopt;
        }
        return p;
    }
    error = "no Colors: line";
    return std::nullopt;
}

std::string Ending(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return "";
    }
    std::string e(name.substr(dot));
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

}  // namespace

bool HasPaletteFileEnding(std::string_view name) {
    const std::string e = Ending(name);
    return e == ".map" || e == ".gpl" || e == ".ugr" || e == ".kfr";
}

std::optional<Palette> ParsePaletteFile(std::string_view name, std::string_view bytes,
                                        std::string& error) {
    const std::string ending = Ending(name);
    std::optional<Palette> (*parse)(std::string_view, std::string&) = nullptr;
    if (ending == ".map") parse = ParseMap;
    if (ending == ".gpl") parse = ParseGpl;
    if (ending == ".ugr") parse = ParseUgr;
    if (ending == ".kfr") parse = ParseKfr;
    if (!parse) {
        error = "not a palette file: the name ends in none of .map, .gpl, .ugr, .kfr";
        return std::nullopt;
    }
    if (!IsText(bytes)) {
        error = "binary data, not a " + ending + " palette";
        return std::nullopt;
    }
    return parse(bytes, error);
}

std::optional<Palette> LoadPaletteFile(Platform& platform, const std::string& path,
                                       std::string& error) {
    std::unique_ptr<File> file = platform.OpenRead(path);
    if (!file) {
        error = "cannot open palette " + path + ": " + platform.open_error();
        return std::nullopt;
    }
    std::string bytes;
    std::uint8_t buffer[65536];
    while (std::size_t n = file->Read(buffer, sizeof buffer)) {
        bytes.append(reinterpret_cast<const char*>(buffer), n);
        if (bytes.size() > kMaxFileBytes) {
            error = "bad palette " + path + ": larger than 4 MiB";
            return std::nullopt;
        }
    }
    std::optional<Palette> p = ParsePaletteFile(path, bytes, error);
    if (!p) error = "bad palette " + path + ": " + error;
    return p;
}

}  // namespace orvane
