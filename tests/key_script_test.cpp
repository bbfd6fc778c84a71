// SPDX-License-Identifier: MIT
// The key-script parser and the <after N> timing of the headless keyboard.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace orvane {
namespace {

std::vector<std::vector<int>> Codes(const std::string& script) {
    std::vector<std::vector<int>> out;
    for (const auto& k : ParseKeyScript(script)) out.push_back(k.codes);
    return out;
}

TEST(KeyScript, TokensAndCharacters) {
    using V = std::vector<std::vector<int>>;
    struct Case {
        std::string script;
        V codes;
    } cases[] = {
        {"aB1", V{{'a'}, {'B'}, {'1'}}},
        {"<ret><bs><esc><tab><sp><lt>", V{{13}, {8}, {27}, {9}, {32}, {'<'}}},
        {"<up><down><left><right>", V{{224, 72}, {224, 80}, {224, 75}, {224, 77}}},
        {"<f1><f10>", V{{0, 59}, {0, 68}}},
        {"<code 0><code 255>", V{{0}, {255}}},
        {"a\nb\r\n", V{{'a'}, {'b'}}},
        {"", V{}},
    };
    for (const auto& c : cases) EXPECT_EQ(Codes(c.script), c.codes) << c.script;
}

TEST(KeyScript, AfterAppliesToTheNextKeyOnly) {
    auto keys = ParseKeyScript("<after 500><sp>x");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].after, 500);
    EXPECT_EQ(keys[1].after, -1);
}

TEST(KeyScript, BadTokensAreRejected) {
    for (const char* bad : {"<nope>", "<ret", "<code 256>", "<code x>", "<after 0>a", "<after 5>",
                            "<after 1><after 2>a", "<after -3>a"}) {
        EXPECT_THROW(ParseKeyScript(bad), KeyScriptError) << bad;
    }
}

TEST(HeadlessKeyboard, AfterTypesJustBeforeTheNthPoll) {
    HeadlessPlatform platform(ParseKeyScript("<after 3>a<after 2><up>"));
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_TRUE(platform.KeyPending());
    EXPECT_TRUE(platform.KeyPending());  // stays pending until read
    EXPECT_EQ(platform.ReadKey(), 'a');
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_TRUE(platform.KeyPending());
    EXPECT_EQ(platform.ReadKey(), 224);
    EXPECT_TRUE(platform.KeyPending());  // the scan code was typed together with the prefix
    EXPECT_EQ(platform.ReadKey(), 72);
    EXPECT_FALSE(platform.KeyPending());
}

// Polls that the platform knows to answer false may be made together; they count as polls, and
// a key read early ends them.
TEST(HeadlessKeyboard, QuietPollsCountAsPollsUntilAKeyIsRead) {
    HeadlessPlatform platform(ParseKeyScript("<after 10>a<after 5>b<after 3>c"));
    EXPECT_FALSE(platform.KeyPending());
    ASSERT_EQ(platform.quiet_polls(), 8);
    platform.SkipQuietPolls(8);
    EXPECT_TRUE(platform.KeyPending());  // the tenth poll
    EXPECT_EQ(platform.quiet_polls(), 0);
    EXPECT_EQ(platform.ReadKey(), 'a');
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_EQ(platform.quiet_polls(), 3);
    platform.SkipQuietPolls(1);
    EXPECT_EQ(platform.ReadKey(), 'b');  // typed early: the remaining quiet polls are void
    EXPECT_EQ(platform.quiet_polls(), 0);
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_TRUE(platform.KeyPending());
    EXPECT_EQ(platform.ReadKey(), 'c');
    EXPECT_FALSE(platform.KeyPending());  // nothing is typed before the next read
    EXPECT_GT(platform.quiet_polls(), 1000000);
}

TEST(HeadlessKeyboard, ReadKeyTypesATimedKeyEarlyAndEndsWhenUsedUp) {
    HeadlessPlatform platform(ParseKeyScript("<after 100>q"));
    EXPECT_EQ(platform.ReadKey(), 'q');
    EXPECT_THROW(platform.ReadKey(), ProgramExit);
}

TEST(HeadlessKeyboard, UntimedKeysAreNeverPending) {
    HeadlessPlatform platform(ParseKeyScript("ab"));
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(platform.KeyPending());
    EXPECT_EQ(platform.ReadKey(), 'a');
}

}  // namespace
}  // namespace orvane
