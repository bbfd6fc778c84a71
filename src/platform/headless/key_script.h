// SPDX-License-Identifier: MIT
// Key scripts for headless runs. Each character is the key of that code, as typed; `<` starts a
// token: <ret> <bs> <esc> <tab> <sp> <lt>, the cursor and editing keys (<up> <down> <left>
// <right> <home> <end> <pgup> <pgdn> <ins> <del>, 224 and a scan code), <f1>..<f10> (0 and
// 59..68), <code N> (the single code N), and <after N>, which times the key after it.
// Newlines are ignored.
//
// The second screen's tokens (platform/second_screen.h), which the program never sees: <f12>,
// <shift-bs>, <wheel-up X Y>, <wheel-down X Y>, <drag X1 Y1 X2 Y2>, <dblclick X Y>,
// <rclick X Y> and <pinch X Y SCALE> (two fingers scaling the picture by SCALE, a decimal, about
// X Y), pixels from the second screen's top left.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/second_screen.h"

namespace orvane {

struct ScriptKey {
    std::vector<int> codes;  // one code, or two for an extended key (typed together)
    long after = -1;         // typed just before the after-th KeyPending call; -1: when read
    // A token of the second screen (codes empty then): its events, in order.
    std::vector<ViewEvent> view;
};

struct KeyScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The names of the named keys (<ret> is "ret"), for the texts that list them.
std::vector<std::string> NamedKeyNames();

// Throws KeyScriptError with a one-line message for an unknown or malformed token.
std::vector<ScriptKey> ParseKeyScript(std::string_view script);

}  // namespace orvane
