// SPDX-License-Identifier: MIT
// The key-script parser.
#include "platform/headless/key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace orvane {

namespace {

const std::map<std::string, std::vector<int>, std::less<>>& NamedKeys() {
    static const std::map<std::string, std::vector<int>, std::less<>> keys = {
        {"ret", {13}},       {"bs", {8}},          {"esc", {27}},       {"tab", {9}},
        {"sp", {32}},        {"lt", {'<'}},        {"up", {224, 72}},   {"down", {224, 80}},
        {"left", {224, 75}}, {"right", {224, 77}}, {"home", {224, 71}}, {"end", {224, 79}},
        {"pgup", {224, 73}}, {"pgdn", {224, 81}},  {"ins", {224, 82}},  {"del", {224, 83}},
        {"f1", {0, 59}},     {"f2", {0, 60}},      {"f3", {0, 61}},     {"f4", {0, 62}},
        {"f5", {0, 63}},     {"f6", {0, 64}},      {"f7", {0, 65}},     {"f8", {0, 66}},
        {"f9", {0, 67}},     {"f10", {0, 68}},
    };
    return keys;
}

long ParseNumber(std::string_view text, std::string_view token, long lo, long hi) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        throw KeyScriptError("bad number in key script token <" + std::string(token) + ">");
    }
    return value;
}

// The numbers of a token's arguments ("12 34"), exactly `count` of them.
std::vector<int> ParseArguments(std::string_view text, std::string_view token, std::size_t count) {
    std::vector<int> values;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ' ')
            throw KeyScriptError("bad arguments in key script token <" + std::string(token) + ">");
        const std::size_t start = i + 1, end = std::min(text.find(' ', start), text.size());
        values.push_back(
            static_cast<int>(ParseNumber(text.substr(start, end - start), token, 0, 1 << 20)));
        i = end;
    }
    if (values.size() != count) {
        throw KeyScriptError("key script token <" + std::string(token) + "> takes " +
                             std::to_string(count) + " numbers");
    }
    return values;
}

// The second screen's tokens: nothing when `token` is none of them.
std::optional<std::vector<ViewEvent>> ViewToken(std::string_view token) {
    using K = ViewEvent::Kind;
    if (token == "f12") return std::vector<ViewEvent>{{K::Key, kViewKeyF12}};
    if (token == "shift-bs") return std::vector<ViewEvent>{{K::Key, kViewKeyShiftBackspace}};
    const std::string_view name = token.substr(0, token.find(' '));
    const std::string_view rest = token.substr(name.size());
    auto at = [&](K kind) {
        const std::vector<int> v = ParseArguments(rest, token, 2);
        return std::vector<ViewEvent>{{kind, 0, v[0], v[1]}};
    };
    if (name == "wheel-up") return at(K::WheelUp);
    if (name == "wheel-down") return at(K::WheelDown);
    if (name == "dblclick") return at(K::DoubleClick);
    if (name == "rclick") return at(K::RightClick);
    if (name == "move") return at(K::Move);
    if (name == "keyup") {
        if (rest.size() != 2 || rest[0] != ' ' || rest[1] <= ' ') {
            throw KeyScriptError("key script token <" + std::string(token) +
                                 "> takes one character");
        }
        return std::vector<ViewEvent>{{K::KeyUp, static_cast<unsigned char>(rest[1])}};
    }
    if (name == "pinch") {
        // X Y SCALE: the scale as a decimal, read as the double nearest to it.
        const std::size_t last = rest.rfind(' ');
        const std::string_view scale_text =
            last == std::string_view::npos ? "" : rest.substr(last + 1);
        double scale = 0;
        const auto [end, ec] =
            std::from_chars(scale_text.data(), scale_text.data() + scale_text.size(), scale);
        if (scale_text.empty() || ec != std::errc() ||
            end != scale_text.data() + scale_text.size() || !(scale > 0) || !std::isfinite(scale)) {
            throw KeyScriptError("bad scale in key script token <" + std::string(token) + ">");
        }
        const std::vector<int> v = ParseArguments(rest.substr(0, last), token, 2);
        ViewEvent pinch{K::Pinch, 0, v[0], v[1]};
        pinch.scale = scale;
        return std::vector<ViewEvent>{pinch};
    }
    if (name == "drag") {
        const std::vector<int> v = ParseArguments(rest, token, 4);
        return std::vector<ViewEvent>{
            {K::Press, 0, v[0], v[1]}, {K::Move, 0, v[2], v[3]}, {K::Release, 0, v[2], v[3]}};
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> NamedKeyNames() {
    std::vector<std::string> names;
    for (const auto& [name, codes] : NamedKeys()) names.push_back(name);
    // The second screen's keys that take no numbers.
    names.insert(names.end(), {"f12", "shift-bs"});
    return names;
}

std::vector<ScriptKey> ParseKeyScript(std::string_view script) {
    std::vector<ScriptKey> keys;
    long pending_after = -1;
    auto add = [&](std::vector<int> codes) {
        keys.push_back({std::move(codes), pending_after, {}});
        pending_after = -1;
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char ch = script[i];
        if (ch == '\n' || ch == '\r') continue;
        if (ch != '<') {
            add({static_cast<unsigned char>(ch)});
            continue;
        }
        const std::size_t close = script.find('>', i);
        if (close == std::string_view::npos) {
            throw KeyScriptError("unterminated token in key script at offset " + std::to_string(i));
        }
        const std::string_view token = script.substr(i + 1, close - i - 1);
        i = close;
        if (token.starts_with("after ")) {
            if (pending_after >= 0) throw KeyScriptError("two <after> tokens before one key");
            pending_after = ParseNumber(token.substr(6), token, 1, 2000000000L);
        } else if (token.starts_with("code ")) {
            add({static_cast<int>(ParseNumber(token.substr(5), token, 0, 255))});
        } else if (auto it = NamedKeys().find(token); it != NamedKeys().end()) {
            add(it->second);
        } else if (std::optional<std::vector<ViewEvent>> view = ViewToken(token)) {
            keys.push_back({{}, pending_after, std::move(*view)});
            pending_after = -1;
        } else {
            throw KeyScriptError("unknown key script token <" + std::string(token) + ">");
        }
    }
    if (pending_after >= 0) throw KeyScriptError("<after> at the end of the key script");
    return keys;
}

}  // namespace orvane
