// SPDX-License-Identifier: MIT
// The browser edition's key table, which is plain C++ and is tested here, natively: every key
// the program takes gives the same PC codes from the browser's key names as in the window, the
// keypad included, and the keys the program has no use for and the browser's shortcuts are left
// to the browser; and the second screen's keys.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include "platform/sdl/sdl_keys.h"
#include "platform/second_screen.h"

namespace orvane::test {
namespace {

TEST(WebKeys, NamedKeysGiveTheWindowsCodes) {
    struct Case {
        BrowserKey browser;
        SDL_Keycode sdl;
    };
    const Case cases[] = {
        {{"Enter"}, SDLK_RETURN},
        {{"Enter", true}, SDLK_KP_ENTER},
        {{"Backspace"}, SDLK_BACKSPACE},
        {{"Escape"}, SDLK_ESCAPE},
        {{"ArrowUp"}, SDLK_UP},
        {{"ArrowDown"}, SDLK_DOWN},
        {{"ArrowLeft"}, SDLK_LEFT},
        {{"ArrowRight"}, SDLK_RIGHT},
        {{"Home"}, SDLK_HOME},
        {{"End"}, SDLK_END},
        {{"PageUp"}, SDLK_PAGEUP},
        {{"PageDown"}, SDLK_PAGEDOWN},
        {{"Insert"}, SDLK_INSERT},
        {{"Delete"}, SDLK_DELETE},
        {{"F1"}, SDLK_F1},
        {{"F3"}, SDLK_F3},
        {{"F9"}, SDLK_F9},
        // The keypad with Num Lock off: the browser names its keys like the cursor block's.
        {{"ArrowUp", true}, SDLK_KP_8},
        {{"PageDown", true}, SDLK_KP_3},
        {{"Delete", true}, SDLK_KP_PERIOD},
        {{"Insert", true}, SDLK_KP_0},
        // Shift does not change a key of the cursor block, in the window either.
        {{"ArrowLeft", false, false, false, false, true}, SDLK_LEFT},
    };
    for (const Case& c : cases) {
        const std::vector<int> window = TranslateKeyDown(c.sdl, KMOD_NONE);
        EXPECT_FALSE(window.empty()) << c.browser.key;
        EXPECT_EQ(TranslateBrowserKey(c.browser), window)
            << c.browser.key << (c.browser.numpad ? " on the keypad" : "");
    }
}

TEST(WebKeys, CharactersAsTypedAndTheBrowsersKeysLeftAlone) {
    struct Case {
        BrowserKey browser;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{"a"}, {'a'}},
        {{"A"}, {'A'}},  // Shift is in the character
        {{":"}, {':'}},
        {{"\\"}, {'\\'}},
        {{" "}, {' '}},
        {{"8", true}, {'8'}},                    // the keypad with Num Lock on types digits
        {{"\u00e9"}, {130}},                     // é, in code page 437
        {{"\u20ac"}, {}},                        // no code page 437 code
        {{"@", false, true, true}, {'@'}},       // AltGr (Ctrl and Alt) types
        {{"f", false, true}, {}},                // Ctrl+F: the browser's find
        {{"r", false, false, false, true}, {}},  // the system key's shortcuts
        {{"d", false, false, true, false, false, "KeyD"}, {}},  // Alt+D: the address bar
        // Alt alone typing a character of the layout (Alt+7 is the backslash on some).
        {{"\\", false, false, true, false, false, "Digit7"}, {'\\'}},
        {{"|", false, false, true, false, true, "Digit7"}, {'|'}},
        {{"F11"}, {}},  // full screen
        {{"F12"}, {}},  // no PC key: it opens the second screen (below)
        // Keys the browser keeps: the focus key, its keys for the address bar, caret browsing
        // and the menu, and the named keys with a modifier (reload, tab switching, history).
        {{"Tab"}, {}},
        {{"Tab", false, false, false, false, true}, {}},
        {{"F6"}, {}},
        {{"F7"}, {}},
        {{"F10"}, {}},
        {{"F5", false, true}, {}},
        {{"F5", false, false, false, false, true}, {}},
        {{"Tab", false, true}, {}},
        {{"PageDown", false, true}, {}},
        {{"Enter", false, true}, {}},
        {{"Backspace", false, true}, {}},
        {{"ArrowLeft", false, false, true}, {}},
        {{"ArrowRight", false, false, true}, {}},
        {{"F2", false, false, false, true}, {}},
        {{"Shift"}, {}},
        {{"Clear", true}, {}},  // the keypad's centre with Num Lock off types nothing
        {{"Unidentified"}, {}},
        {{""}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateBrowserKey(c.browser), c.codes) << c.browser.key;
}

// The second screen's keys, as the window gives them (platform/sdl/sdl_second_screen.cpp), but
// for the browser's own: Ctrl+V is its paste, which brings the text, and the named keys with a
// modifier are its shortcuts.
TEST(WebKeys, TheSecondScreensKeysAndItsF12) {
    struct Case {
        BrowserKey browser;
        int code;
    };
    const Case cases[] = {
        {{"Enter"}, 13},
        {{"Escape"}, 27},
        {{"Backspace"}, 8},
        {{"Backspace", false, false, false, false, true}, kViewKeyShiftBackspace},
        {{"ArrowUp"}, kViewKeyUp},
        {{"ArrowDown"}, kViewKeyDown},
        {{"ArrowLeft"}, kViewKeyLeft},
        {{"ArrowRight"}, kViewKeyRight},
        {{"PageUp"}, kViewKeyPageUp},
        {{"PageDown"}, kViewKeyPageDown},
        {{"Home"}, kViewKeyHome},
        {{"End"}, kViewKeyEnd},
        {{"F12"}, kViewKeyF12},
        {{"j"}, 'j'},
        {{"J"}, 'J'},
        {{"+"}, '+'},
        {{"="}, '='},
        {{"-"}, '-'},
        {{"c", false, true}, 3},
        {{"C", false, true}, 3},
        {{"v", false, true}, 0},
        {{"r", false, true}, 0},
        {{"ArrowLeft", false, false, true}, 0},
        {{"x", false, false, false, true}, 0},
        {{"F12", false, false, false, false, true}, 0},
        {{"F5"}, 0},
        {{"Tab"}, 0},
        {{"\u00e9"}, 0},
        {{"Shift"}, 0},
        {{""}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateViewKey(c.browser), c.code) << c.browser.key;
    EXPECT_TRUE(IsSecondScreenKey({"F12"}));
    for (const BrowserKey& other :
         {BrowserKey{"F11"}, BrowserKey{"F12", false, true}, BrowserKey{"F12", false, false, true},
          BrowserKey{"F12", false, false, false, true},
          BrowserKey{"F12", false, false, false, false, true}}) {
        EXPECT_FALSE(IsSecondScreenKey(other)) << other.key;
    }
}

}  // namespace
}  // namespace orvane::test
