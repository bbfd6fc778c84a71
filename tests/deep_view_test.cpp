// SPDX-License-Identifier: MIT
// The deep view's own logic: exact decimals, deep texts read back as written, the zoom and pan
// rules (a pinch's too) checked against exact rationals, the history, the key script's tokens
// for the second screen, the headless backend handing them over, and a calculation stopped at
// once by input, on a thread of its own or in slices.
#include "deepview/deep_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <set>
#include <thread>

#include "deepview/decimal.h"
#include "deepview/deep_engine_view.h"
#include "deepview/double_engine.h"
#include "deepview/minibrot.h"
#include "deepview/view_history.h"
#include "deepview/view_place.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/key_script.h"
#include "platform/palette.h"
#include "support/exact_place.h"

namespace orvane {
namespace {

using test::ExactDecimal;
using test::ExactPlaceOf;

// A random decimal: up to `max_digits` digits, a sign, an exponent in +-max_exponent.
Decimal RandomDecimal(std::mt19937_64& rng, int max_digits, int max_exponent) {
    std::string digits;
    const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_digits));
    for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + rng() % 10);
    mpz_class m(digits, 10);
    if (rng() % 2) m = -m;
    const long e = static_cast<long>(rng() % (2 * max_exponent + 1)) - max_exponent;
    return Decimal(m, e);
}

TEST(Decimal, ReadsBackWhatItWritesInBothNotations) {
    std::mt19937_64 rng(20270103);
    for (int i = 0; i < 3000; ++i) {
        const Decimal d = RandomDecimal(rng, i % 2 ? 60 : 6, i % 3 ? 40 : 1200);
        ASSERT_EQ(Decimal::Parse(d.Plain()), d) << d.Plain();
        ASSERT_EQ(Decimal::Parse(d.Scientific()), d) << d.Scientific();
        ASSERT_EQ(ExactDecimal(d.Plain()), ExactDecimal(d.Scientific())) << d.Scientific();
    }
}

TEST(Decimal, FormsAndRefusals) {
    struct Case {
        const char* text;
        const char* plain;
        const char* scientific;
    } cases[] = {
        {"0", "0", "0"},
        {"-0.000", "0", "0"},
        {"12", "12", "1.2e1"},
        {"+.5E+2", "50", "5e1"},
        {"-1.250e-3", "-0.00125", "-1.25e-3"},
        {"7.", "7", "7"},
        {"1e3", "1000", "1e3"},
    };
    for (const Case& c : cases) {
        const std::optional<Decimal> d = Decimal::Parse(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->Plain(), c.plain) << c.text;
        EXPECT_EQ(d->Scientific(), c.scientific) << c.text;
    }
    for (const char* bad : {"", "-", ".", "e5", "1e", "1e+", "1.2.3", "0x10", " 1", "1 ", "inf",
                            "nan", "1e1000001", "1,5"}) {
        EXPECT_FALSE(Decimal::Parse(bad)) << bad;
    }
    EXPECT_EQ(Decimal::Parse("123456")->Short(3), "1.23e5");
    EXPECT_EQ(Decimal::Parse("9.996e456")->Short(3), "1e457");
}

TEST(Decimal, ArithmeticIsExactOrRoundedOnceAsSaid) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const Decimal a = RandomDecimal(rng, 30, 50), b = RandomDecimal(rng, 30, 50);
        const mpq_class qa = ExactDecimal(a.Scientific()), qb = ExactDecimal(b.Scientific());
        ASSERT_EQ(ExactDecimal((a + b).Scientific()), qa + qb);
        const int k = static_cast<int>(rng() % 41) - 20;
        mpq_class scaled = qa;
        if (k >= 0) {
            scaled *= mpz_class(1) << k;
        } else {
            scaled /= mpz_class(1) << -k;
        }
        ASSERT_EQ(ExactDecimal(a.TimesPowerOfTwo(k).Scientific()), scaled);
        // numerator / (zoom x d), rounded to 10^place: within half a unit of that place.
        const Decimal zoom = Decimal(mpz_class(static_cast<long>(rng() % 100000 + 1)),
                                     static_cast<long>(rng() % 200) - 100);
        const long d = static_cast<long>(rng() % 2000 + 1);
        const long place = static_cast<long>(rng() % 300) - 150;
        const mpz_class numerator(static_cast<long>(rng() % 100000) - 50000);
        const Decimal r = Decimal::Ratio(numerator, zoom, d, place);
        const mpq_class exact = mpq_class(numerator) / (ExactDecimal(zoom.Scientific()) * d);
        const mpq_class unit = ExactDecimal("1e" + std::to_string(place));
        ASSERT_LE(abs(ExactDecimal(r.Scientific()) - exact), unit / 2);
    }
}

TEST(Decimal, FromDoubleIsExact) {
    for (double v : {0.0, -2.0, 0.1, 1e-30, -1.7499999523162842, 3.0e38, 1.401298464324817e-45}) {
        const Decimal d = Decimal::FromDouble(v);
        EXPECT_EQ(std::strtod(d.Plain().c_str(), nullptr), v);
        EXPECT_EQ(ExactDecimal(d.Plain()), mpq_class(v));
    }
}

TEST(ViewPlace, ReadsBackEveryTextItWrites) {
    std::mt19937_64 rng(42);
    for (int i = 0; i < 2000; ++i) {
        ViewPlace p;
        p.re = RandomDecimal(rng, 80, 90);
        p.im = RandomDecimal(rng, 80, 90);
        do p.zoom = RandomDecimal(rng, 20, 1100);
        while (p.zoom.sign() == 0);
        if (p.zoom.sign() < 0) p.zoom = -p.zoom;
        p.iter = ViewPlace::kMinIter + static_cast<long>(rng() % ViewPlace::kMaxIter);
        if (i % 5 == 0) p.extra = {{"colour", "smooth"}, {"k", "2"}};
        std::string error;
        const std::optional<ViewPlace> back = ViewPlace::Parse(p.Text(), error);
        ASSERT_TRUE(back) << p.Text() << ": " << error;
        ASSERT_EQ(*back, p) << p.Text();
    }
}

TEST(ViewPlace, RefusesWhatIsNoDeepText) {
    for (const char* bad : {"", "1,2,3", "a,0,1,100", "0,0,0,100", "0,0,-1,100", "0,0,1,0",
                            "0,0,1,2147483648", "0,0,1,12x", "0,0,1,100,novalue", "0,0,1,100,=v"}) {
        std::string error;
        EXPECT_FALSE(ViewPlace::Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// The zoom keeps the point under the pixel where it is, within a millionth of a pixel, and
// multiplies ZOOM by 2^k exactly; a pan takes what was under one pixel to another.
TEST(ViewPlace, ZoomAndPanRulesHoldExactly) {
    struct Case {
        const char* text;
        int w, h;
    } cases[] = {
        {"-0.75,0,1,1000", 1280, 720},
        {"-1.7490234375,0.0000152587890625,3.2e12,5000", 641, 479},
        {"0.25,-0.5,1e100,10000", 1920, 1080},
        {"-1.99999999913827011875827476290869498954947435330, 0,1e1000,100", 7, 3},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        std::string error, text = c.text;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        const std::optional<ViewPlace> place = ViewPlace::Parse(text, error);
        ASSERT_TRUE(place) << error;
        for (int i = 0; i < 30; ++i) {
            const int x = static_cast<int>(rng() % static_cast<unsigned>(c.w));
            const int y = static_cast<int>(rng() % static_cast<unsigned>(c.h));
            const int k = static_cast<int>(rng() % 17) - 8;
            const auto before = ExactPlaceOf(place->Text());
            const auto after = ExactPlaceOf(ZoomedAbout(*place, c.w, c.h, x, y, k).Text());
            mpq_class factor =
                k >= 0 ? mpq_class(mpz_class(1) << k) : 1 / mpq_class(mpz_class(1) << -k);
            ASSERT_EQ(after.zoom, before.zoom * factor) << text;
            const mpq_class tolerance = test::PixelSize(after, c.w, c.h) / 1000000;
            ASSERT_LE(abs(test::PointRe(after, c.w, c.h, x) - test::PointRe(before, c.w, c.h, x)),
                      tolerance);
            ASSERT_LE(abs(test::PointIm(after, c.w, c.h, y) - test::PointIm(before, c.w, c.h, y)),
                      tolerance);

            const int dx = static_cast<int>(rng() % 200) - 100,
                      dy = static_cast<int>(rng() % 200) - 100;
            const auto panned = ExactPlaceOf(Panned(*place, c.w, c.h, dx, dy).Text());
            ASSERT_EQ(panned.zoom, before.zoom);
            const mpq_class pixel = test::PixelSize(before, c.w, c.h);
            ASSERT_LE(
                abs(test::PointRe(panned, c.w, c.h, x + dx) - test::PointRe(before, c.w, c.h, x)),
                pixel / 1000000);
            ASSERT_LE(
                abs(test::PointIm(panned, c.w, c.h, y + dy) - test::PointIm(before, c.w, c.h, y)),
                pixel / 1000000);
        }
    }
}

// A pinch by any scale keeps the point under the pixel where it is, within a millionth of a
// pixel, and multiplies ZOOM exactly by the scale to three significant digits; a power of 2
// that three digits hold is the wheel's rule.
TEST(ViewPlace, PinchRuleHoldsExactlyForAnyScale) {
    struct Case {
        const char* text;
        int w, h;
    } cases[] = {
        {"-0.75,0,1,1000", 1131, 2025},
        {"-1.7490234375,0.0000152587890625,3.2e12,5000", 641, 479},
        {"0.25,-0.5,1.234567890123456789012345e100,10000", 1920, 1080},
        {"-1.99999999913827011875827476290869498954947435330,0,1e1000,100", 7, 3},
    };
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> log2_scale(-9, 9);
    for (const Case& c : cases) {
        std::string error;
        const std::optional<ViewPlace> place = ViewPlace::Parse(c.text, error);
        ASSERT_TRUE(place) << error;
        for (int i = 0; i < 40; ++i) {
            const int x = static_cast<int>(rng() % static_cast<unsigned>(c.w));
            const int y = static_cast<int>(rng() % static_cast<unsigned>(c.h));
            const double scale = std::exp2(log2_scale(rng));
            const ViewPlace next = ZoomedByScale(*place, c.w, c.h, x, y, scale);
            const auto before = ExactPlaceOf(place->Text());
            const auto after = ExactPlaceOf(next.Text());
            const Decimal s = Decimal::FromDouble(std::clamp(scale, 1.0 / 256, 256.0));
            const Decimal factor = s.Rounded(s.LeadingPlace() - 2);
            ASSERT_EQ(next.zoom, place->zoom * factor) << scale;
            const mpq_class tolerance = test::PixelSize(after, c.w, c.h) / 1000000;
            ASSERT_LE(abs(test::PointRe(after, c.w, c.h, x) - test::PointRe(before, c.w, c.h, x)),
                      tolerance);
            ASSERT_LE(abs(test::PointIm(after, c.w, c.h, y) - test::PointIm(before, c.w, c.h, y)),
                      tolerance);
            // Back through the text: what the address holds is the place itself.
            ASSERT_EQ(*ViewPlace::Parse(next.Text(), error), next);
        }
        // The powers of 2 that three digits hold.
        for (int k = -4; k <= 8; ++k) {
            const int x = static_cast<int>(rng() % static_cast<unsigned>(c.w));
            const int y = static_cast<int>(rng() % static_cast<unsigned>(c.h));
            EXPECT_EQ(ZoomedByScale(*place, c.w, c.h, x, y, std::exp2(k)).Text(),
                      ZoomedAbout(*place, c.w, c.h, x, y, k).Text())
                << c.text << " " << k;
        }
        EXPECT_EQ(ZoomedByScale(*place, c.w, c.h, 1, 1, 1.0004), *place);
        EXPECT_EQ(ZoomedByScale(*place, c.w, c.h, 1, 1, 0), *place);
        EXPECT_EQ(ZoomedByScale(*place, c.w, c.h, 1, 1, std::nan("")), *place);
    }
}

TEST(ViewHistory, GoesBackAndForwardAndDropsWhatIsAheadOfANewView) {
    auto at = [](long iter) {
        ViewPlace p;
        p.zoom = Decimal::FromLong(1);
        p.iter = iter;
        return p;
    };
    ViewHistory h;
    EXPECT_FALSE(h.Back());
    h.Show(at(1));
    h.Show(at(1));  // the same view is kept once
    h.Show(at(2));
    h.Show(at(3));
    EXPECT_EQ(h.Back()->iter, 2);
    EXPECT_EQ(h.Back()->iter, 1);
    EXPECT_FALSE(h.Back());
    EXPECT_EQ(h.Forward()->iter, 2);
    h.Show(at(4));
    EXPECT_FALSE(h.Forward());
    EXPECT_EQ(h.Back()->iter, 2);
    EXPECT_EQ(h.Back()->iter, 1);
}

TEST(KeyScript, SecondScreenTokens) {
    using K = ViewEvent::Kind;
    const std::vector<ScriptKey> keys = ParseKeyScript(
        "<f12><wheel-up 1 2><wheel-down 0 0><drag 1 2 30 40><dblclick 5 6>"
        "<rclick 7 8><shift-bs>a<move 9 10><keyup j>");
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[8].view[0].kind, K::Move);
    EXPECT_EQ(keys[8].view[0].x, 9);
    EXPECT_EQ(keys[9].view[0].kind, K::KeyUp);
    EXPECT_EQ(keys[9].view[0].key, 'j');
    EXPECT_EQ(keys[0].view[0].key, kViewKeyF12);
    EXPECT_EQ(keys[1].view[0].kind, K::WheelUp);
    EXPECT_EQ(keys[1].view[0].x, 1);
    EXPECT_EQ(keys[1].view[0].y, 2);
    EXPECT_EQ(keys[2].view[0].kind, K::WheelDown);
    ASSERT_EQ(keys[3].view.size(), 3u);
    EXPECT_EQ(keys[3].view[0].kind, K::Press);
    EXPECT_EQ(keys[3].view[2].kind, K::Release);
    EXPECT_EQ(keys[3].view[2].x, 30);
    EXPECT_EQ(keys[3].view[2].y, 40);
    EXPECT_EQ(keys[4].view[0].kind, K::DoubleClick);
    EXPECT_EQ(keys[5].view[0].kind, K::RightClick);
    EXPECT_EQ(keys[6].view[0].key, kViewKeyShiftBackspace);
    EXPECT_TRUE(keys[7].view.empty());
    EXPECT_EQ(keys[7].codes, std::vector<int>{'a'});
    // A pinch's scale reads back as the double it was written from.
    for (const double scale : {1.825, 0.1 + 0.2, 3.0, 1.0 / 3, 256.0}) {
        char token[64];
        std::snprintf(token, sizeof token, "<pinch 3 4 %.17g>", scale);
        const std::vector<ScriptKey> pinch = ParseKeyScript(token);
        ASSERT_EQ(pinch.size(), 1u);
        EXPECT_EQ(pinch[0].view[0].kind, K::Pinch);
        EXPECT_EQ(pinch[0].view[0].x, 3);
        EXPECT_EQ(pinch[0].view[0].y, 4);
        EXPECT_EQ(pinch[0].view[0].scale, scale) << token;
    }
    for (const char* bad :
         {"<wheel-up>",      "<wheel-up 1>",     "<wheel-up 1 2 3>", "<drag 1 2 3>",
          "<dblclick -1 2>", "<wheel-up 1  2>",  "<rclick a b>",     "<f13>",
          "<keyup>",         "<keyup jo>",       "<move 1>",         "<pinch 1 2>",
          "<pinch 1 2 0>",   "<pinch 1 2 -1.5>", "<pinch 1 2 x>",    "<pinch 1 2 inf>",
          "<pinch 1 2 nan>", "<pinch 1 2 1.5x>", "<pinch 1 1.5>",    "<pinch 1 2 3 4>"}) {
        EXPECT_THROW(ParseKeyScript(bad), KeyScriptError) << bad;
    }
}

// A second screen that records what it was given until F12.
struct RecordingScreen final : SecondScreen {
    std::vector<ViewEvent> seen;
    int runs = 0;
    Left Run(SecondScreenHost& host) override {
        ++runs;
        for (ViewEvent e; host.WaitEvent(e);) {
            if (e.kind == ViewEvent::Kind::Key && e.key == kViewKeyF12) return Left::Back;
            seen.push_back(e);
        }
        return Left::Ended;
    }
};

TEST(HeadlessSecondScreen, TakesTheTokensAfterF12AndThenGivesTheProgramItsKeys) {
    HeadlessPlatform platform(ParseKeyScript("a<wheel-up 3 4><f12>b<up><pgdn><f12>c"));
    RecordingScreen screen;
    platform.SetSecondScreen(&screen);
    EXPECT_EQ(platform.ReadKey(), 'a');
    EXPECT_EQ(platform.ReadKey(), 'c');  // the wheel outside is passed over
    EXPECT_EQ(screen.runs, 1);
    ASSERT_EQ(screen.seen.size(), 3u);
    EXPECT_EQ(screen.seen[0].key, 'b');
    EXPECT_EQ(screen.seen[1].key, kViewKeyUp);
    EXPECT_EQ(screen.seen[2].key, kViewKeyPageDown);
    EXPECT_THROW(platform.ReadKey(), ProgramExit);
}

TEST(HeadlessSecondScreen, TimedF12CountsThePollsAfreshAndAnEndInsideEndsTheRun) {
    HeadlessPlatform platform(ParseKeyScript("<after 3><f12>x<f12><after 2>a<after 2><f12>y"));
    RecordingScreen screen;
    platform.SetSecondScreen(&screen);
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_FALSE(platform.KeyPending());  // the third poll ran the second screen
    EXPECT_EQ(screen.runs, 1);
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_TRUE(platform.KeyPending());
    EXPECT_EQ(platform.ReadKey(), 'a');
    EXPECT_FALSE(platform.KeyPending());
    EXPECT_THROW(platform.KeyPending(), ProgramExit);  // used up inside the second screen
    EXPECT_TRUE(platform.in_second_screen());
}

// An engine that calculates until it is stopped, polling as engines do, and says which places
// it was asked for.
struct EndlessEngine final : ViewEngine {
    std::vector<std::string> asked;
    ViewOutcome Calculate(const ViewPlace& place, int, int, int, ViewData&,
                          const std::atomic<bool>& stop, ViewProgress& progress) override {
        asked.push_back(place.Text());
        while (!stop.load()) {
            progress.Poll();
            std::this_thread::yield();
        }
        return ViewOutcome::Stopped;
    }
};

// Input that comes while a picture is calculated: one event, then the end.
struct ImpatientHost final : SecondScreenHost {
    std::deque<ViewEvent> events;
    bool PollEvent(ViewEvent& e) override { return WaitEvent(e); }
    bool WaitEvent(ViewEvent& e) override {
        if (events.empty()) return false;
        e = events.front();
        events.pop_front();
        return true;
    }
    int width() const override { return 64; }
    int height() const override { return 32; }
    void Present(const std::uint32_t*, int, int) override {}
    std::string Clipboard() override { return {}; }
    void SetClipboard(const std::string&) override {}
};

// On a thread of its own or in slices between the engine's polls alike.
TEST(DeepView, InputStopsTheCalculationAtOnceAndTheNextViewStarts) {
    for (const auto calculation :
         {DeepView::Calculation::OwnThread, DeepView::Calculation::Slices}) {
        HeadlessPlatform platform({});
        auto engine = std::make_unique<EndlessEngine>();
        EndlessEngine& seen = *engine;
        DeepView view(platform, std::move(engine), calculation);
        std::string error;
        view.Open(*ViewPlace::Parse("0,0,1,100", error));
        ImpatientHost host;
        host.events = {{ViewEvent::Kind::Key, '+'}, {ViewEvent::Kind::Key, kViewKeyF12}};
        EXPECT_EQ(view.Run(host), SecondScreen::Left::Back);
        EXPECT_EQ(seen.asked, (std::vector<std::string>{"0,0,1,100", "0,0,2,100"}));
        EXPECT_FALSE(view.has_picture());
    }
}

// A host whose events come only once the picture is done: a wheel notch, then F12; it says
// which deep texts it was told.
struct PatientHost final : SecondScreenHost {
    int waited = 0;
    std::vector<std::string> told;
    bool PollEvent(ViewEvent&) override { return false; }
    bool WaitEvent(ViewEvent& e) override {
        if (++waited == 1) {
            e = {ViewEvent::Kind::WheelUp, 0, 20, 10};
        } else {
            e = {ViewEvent::Kind::Key, kViewKeyF12};
        }
        return waited <= 2;
    }
    int width() const override { return 48; }
    int height() const override { return 27; }
    void Present(const std::uint32_t*, int, int) override {}
    std::string Clipboard() override { return {}; }
    void SetClipboard(const std::string&) override {}
    void ShowingView(const std::string& text) override { told.push_back(text); }
};

// The deep engine's counts are the same calculated in slices as on a thread of its own, and
// the host is told each view's text once.
TEST(DeepView, SlicesGiveTheCountsOfItsOwnThread) {
    std::vector<std::uint32_t> counts[2];
    std::vector<std::string> told[2];
    for (int i = 0; i < 2; ++i) {
        HeadlessPlatform platform({});
        DeepView view(platform, std::make_unique<DeepEngineView>(1),
                      i == 0 ? DeepView::Calculation::OwnThread : DeepView::Calculation::Slices);
        std::string error;
        view.Open(*ViewPlace::Parse("-0.7436438870371587,0.1318259042053119,1e9,1200", error));
        PatientHost host;
        EXPECT_EQ(view.Run(host), SecondScreen::Left::Back);
        ASSERT_TRUE(view.has_picture());
        counts[i] = view.counts();
        told[i] = host.told;
    }
    EXPECT_EQ(counts[0], counts[1]);
    ASSERT_EQ(told[1].size(), 2u);
    EXPECT_EQ(told[0], told[1]);
}

// Calculated in slices, the deep engine looks at the input between them, from the first
// picture's orbit on (made on the view's thread, long at a million iterations): a key stops it
// at once, and a notch in the middle of it starts the next view, stopped the same way.
TEST(DeepView, InSlicesTheDeepEngineStopsAtTheFirstInput) {
    const std::vector<ViewEvent> cases[] = {
        {{ViewEvent::Kind::Key, kViewKeyF12}},
        {{ViewEvent::Kind::WheelUp, 0, 20, 10}, {ViewEvent::Kind::Key, kViewKeyF12}},
    };
    for (const auto& events : cases) {
        HeadlessPlatform platform({});
        DeepView view(platform, std::make_unique<DeepEngineView>(1), DeepView::Calculation::Slices);
        std::string error;
        const ViewPlace start = *ViewPlace::Parse("-0.1,0,1e9,1000000", error);
        view.Open(start);
        ImpatientHost host;
        host.events.assign(events.begin(), events.end());
        EXPECT_EQ(view.Run(host), SecondScreen::Left::Back);
        EXPECT_TRUE(host.events.empty());
        EXPECT_FALSE(view.has_picture());
        EXPECT_EQ(view.place().Text() != start.Text(), events.size() > 1);
    }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// N: the known nuclei of small periods, from views near them; and from a deep view, a nucleus
// within the view that the orbit returns to 0 from.
TEST(NearestMinibrot, FindsThePeriodAndNucleus) {
    struct Case {
        const char* view;
        long period;
        double re, im;
    } cases[] = {
        {"-1.754,0.001,100,500", 3, -1.7548776662466927, 0},
        {"-1.94,0,50,500", 4, -1.9407998065294847, 0},
        {"-0.75,0.3,10,1000", 2, -1, 0},
        {"-0.1565,1.0322,30,500", 4, -0.15652016683375508, 1.0322471089228318},
        {"0.3,0.5,1,100", 1, 0, 0},
    };
    const std::atomic<bool> never{false};
    for (const Case& c : cases) {
        std::string error;
        const std::optional<ViewPlace> view = ViewPlace::Parse(c.view, error);
        ASSERT_TRUE(view) << error;
        const std::optional<Minibrot> found = NearestMinibrot(*view, 64, 36, never);
        ASSERT_TRUE(found) << c.view;
        EXPECT_EQ(found->period, c.period) << c.view;
        EXPECT_NEAR(found->place.re.ToDouble(), c.re, 1e-9) << c.view;
        EXPECT_NEAR(found->place.im.ToDouble(), c.im, 1e-9) << c.view;
        EXPECT_EQ(found->place.iter, view->iter);
    }
    // Deeper, the nucleus is checked by its orbit: within the view, and its Newton step
    // z_p / z_p' far below the view's pixel.
    std::string error;
    const ViewPlace deep = *ViewPlace::Parse(
        "-1.47981577613247326072298452597877854692240725774045369689878510139864920741002293820"
        "2505173292,-0.000639111932613617271521396322556715729573039189439847360473949364712209"
        "519618133219285730670,1e40,35494",
        error);
    const std::optional<Minibrot> found = NearestMinibrot(deep, 64, 36, never);
    ASSERT_TRUE(found);
    const auto exact = ExactPlaceOf(found->place.Text());
    const auto start = ExactPlaceOf(deep.Text());
    EXPECT_LE(abs(exact.re - start.re), mpq_class(4) / start.zoom);
    EXPECT_LE(abs(exact.im - start.im), mpq_class(4) / start.zoom);
    // z_p in floating point of 600 bits (rationals would double their digits each step).
    mpf_class zr(0, 600), zi(0, 600), dr(0, 600), di(0, 600), cr(exact.re, 600), ci(exact.im, 600),
        t(0, 600);
    for (long n = 0; n < found->period; ++n) {
        t = 2 * (zr * dr - zi * di) + 1;
        di = 2 * (zr * di + zi * dr);
        dr = t;
        t = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
    }
    const mpf_class step = sqrt((zr * zr + zi * zi) / (dr * dr + di * di));
    const mpf_class pixel(test::PixelSize(start, 64, 36), 600);
    EXPECT_LT(step, pixel / 1000) << found->period;
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A host that gives its events and keeps the frame shown before each of them is taken.
struct FramesHost final : SecondScreenHost {
    std::deque<ViewEvent> events;
    std::vector<std::uint32_t> frame;
    std::vector<std::vector<std::uint32_t>> before_event;
    bool PollEvent(ViewEvent&) override { return false; }
    bool WaitEvent(ViewEvent& e) override {
        before_event.push_back(frame);
        if (events.empty()) return false;
        e = events.front();
        events.pop_front();
        return true;
    }
    int width() const override { return 90; }
    int height() const override { return 60; }
    void Present(const std::uint32_t* pixels, int w, int h) override {
        frame.assign(pixels, pixels + static_cast<std::size_t>(w) * h);
    }
    std::string Clipboard() override { return {}; }
    void SetClipboard(const std::string&) override {}
};

// An engine whose pictures stop at the coarse one.
struct CoarseOnlyEngine final : ViewEngine {
    DoubleEngine engine;
    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override {
        if (step == 1) return ViewOutcome::Stopped;
        return engine.Calculate(place, width, height, step, data, stop, progress);
    }
};

// An engine that says which steps it was asked for, and how long a full picture would wait.
struct WaitingEngine final : ViewEngine {
    DoubleEngine engine;
    double wait = 0;
    std::vector<int> steps;
    ViewOutcome Calculate(const ViewPlace& place, int width, int height, int step, ViewData& data,
                          const std::atomic<bool>& stop, ViewProgress& progress) override {
        steps.push_back(step);
        return engine.Calculate(place, width, height, step, data, stop, progress);
    }
    double ReferenceWait() const override { return wait; }
};

// Between the coarse and the full picture comes a middle one while the full picture would wait
// for its reference longer than the middle one takes (from the time of the full picture
// before: none for the first); the full picture is the same whether it came or not.
TEST(DeepView, AMiddlePictureComesWhileTheFullOneWouldWait) {
    for (const double wait : {0.0, 1e9}) {
        SCOPED_TRACE(wait);
        HeadlessPlatform platform({});
        auto engine = std::make_unique<WaitingEngine>();
        WaitingEngine& seen = *engine;
        seen.wait = wait;
        DeepView view(platform, std::move(engine));
        std::string error;
        view.Open(*ViewPlace::Parse("-0.5,0,1.5,300", error));
        FramesHost host;
        host.events = {{ViewEvent::Kind::Key, '+'}, {ViewEvent::Kind::Key, kViewKeyF12}};
        ASSERT_EQ(view.Run(host), SecondScreen::Left::Back);
        const int middle = DeepView::kMiddleStep, coarse = DeepView::kCoarseStep;
        const std::vector<int> steps = wait > 0 ? std::vector<int>{coarse, 1, coarse, middle, 1}
                                                : std::vector<int>{coarse, 1, coarse, 1};
        EXPECT_EQ(seen.steps, steps);
        ASSERT_TRUE(view.has_picture());
        ViewData full;
        full.Resize(90 * 60, false);
        std::atomic<bool> stop{false};
        ViewProgress progress;
        DoubleEngine().Calculate(view.place(), 90, 60, 1, full, stop, progress);
        EXPECT_EQ(view.counts(), full.n);
    }
}

// The coarse picture is shown in blocks, a pixel of it each, and a drag shows it where the
// pointer has taken it, black where it has left the screen.
TEST(DeepView, TheCoarsePictureIsShownInBlocksAndMovesWithADrag) {
    using K = ViewEvent::Kind;
    HeadlessPlatform platform({});
    DeepView view(platform, std::make_unique<CoarseOnlyEngine>());
    std::string error;
    view.Open(*ViewPlace::Parse("-0.5,0,1.5,300", error));
    FramesHost host;
    const int dx = 3, dy = 5;
    host.events = {{K::Press, 0, 10, 20}, {K::Move, 0, 10 + dx, 20 + dy}, {K::Key, kViewKeyF12}};
    ASSERT_EQ(view.Run(host), SecondScreen::Left::Back);
    ASSERT_EQ(host.before_event.size(), 3u);
    EXPECT_FALSE(view.has_picture());
    const int step = DeepView::kCoarseStep, top = 16;  // below the information line
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * 90 + x; };
    const auto& coarse = host.before_event[0];
    const auto& dragged = host.before_event[2];
    std::set<std::uint32_t> colours;
    for (int y = top; y < 60; ++y) {
        for (int x = 0; x < 90; ++x) {
            EXPECT_EQ(coarse[at(x, y)], coarse[at(x / step * step, std::max(top, y / step * step))])
                << x << "," << y;
            colours.insert(coarse[at(x, y)]);
            if (y - dy >= top) {
                EXPECT_EQ(dragged[at(x, y)], x < dx ? 0u : coarse[at(x - dx, y - dy)])
                    << x << "," << y;
            }
        }
    }
    EXPECT_GT(colours.size(), 2u);
}

// Holding J shows the Julia set of the point under the pointer in the top right corner, and
// holding O that point's orbit from the point itself; letting go gives the picture back.
TEST(DeepView, JAndOShowTheJuliaSetAndTheOrbitWhileHeld) {
    using K = ViewEvent::Kind;
    HeadlessPlatform platform({});
    DeepView view(platform, std::make_unique<DoubleEngine>());
    std::string error;
    view.Open(*ViewPlace::Parse("-0.5,0,1.5,300", error));
    FramesHost host;
    const int px = 30, py = 45;
    host.events = {{K::Move, 0, px, py}, {K::Key, 'j'},   {K::KeyUp, 'j'},
                   {K::Key, 'o'},        {K::KeyUp, 'o'}, {K::Key, kViewKeyF12}};
    ASSERT_EQ(view.Run(host), SecondScreen::Left::Back);
    ASSERT_EQ(host.before_event.size(), 6u);
    const auto& plain = host.before_event[1];
    const auto& julia = host.before_event[2];
    const auto& orbit = host.before_event[4];
    EXPECT_EQ(host.before_event[3], plain);
    EXPECT_EQ(host.before_event[5], plain);
    // The Julia set by a loop of the test's own, at the point under the pointer's centre.
    const double s = 4.0 / (1.5 * 60), cr = -0.5 + (px + 0.5 - 45) * s, ci = -(py + 0.5 - 30) * s;
    const int side = 20, left = 90 - side - 1, top = 1;
    int differing = 0;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            double zr = -2 + (i + 0.5) * 4.0 / side, zi = 2 - (j + 0.5) * 4.0 / side;
            int n = 0;
            for (; n < 256 && zr * zr + zi * zi <= 4; ++n) {
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            const std::uint32_t want = n >= 256 ? 0 : kVgaPalette[n % 16];
            const std::size_t at = static_cast<std::size_t>(top + j) * 90 + left + i;
            if (top + j >= 16) {  // below the information line
                EXPECT_EQ(julia[at], want) << i << "," << j;
            }
            differing += julia[at] != plain[at];
        }
    }
    EXPECT_GT(differing, 0);
    // The orbit starts at the point itself, drawn in white, and goes on from there.
    EXPECT_EQ(orbit[static_cast<std::size_t>(py) * 90 + px], 0xFFFFFFu);
    EXPECT_NE(orbit, plain);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A screen that grows once its first event is taken, and whose next event comes while the
// picture at the new size is calculated (a window going fullscreen reports its new size twice).
struct GrowingHost final : SecondScreenHost {
    int w = 64, h = 32, taken = 0;
    bool PollEvent(ViewEvent& e) override {
        if (taken != 1) return false;
        ++taken;
        e = {ViewEvent::Kind::Resize};
        return true;
    }
    bool WaitEvent(ViewEvent& e) override {
        ++taken;
        if (taken == 1) {
            w = 96, h = 48;
            e = {ViewEvent::Kind::Resize};
            return true;
        }
        if (taken > 4) return false;
        e = {ViewEvent::Kind::Key, kViewKeyF12};
        return true;
    }
    int width() const override { return w; }
    int height() const override { return h; }
    void Present(const std::uint32_t*, int, int) override {}
    std::string Clipboard() override { return {}; }
    void SetClipboard(const std::string&) override {}
};

TEST(DeepView, APictureStoppedByAResizeIsCalculatedAgainAtTheNewSize) {
    HeadlessPlatform platform({});
    DeepView view(platform, std::make_unique<DoubleEngine>());
    std::string error;
    view.Open(*ViewPlace::Parse("-0.5,0,1,100", error));
    GrowingHost host;
    EXPECT_EQ(view.Run(host), SecondScreen::Left::Back);
    EXPECT_EQ(view.width(), 96);
    ASSERT_TRUE(view.has_picture());
    EXPECT_EQ(view.counts().size(), 96u * 48u);
}

// A host that pastes one text and records what the information line said each time the view
// waited for input.
struct PastingHost final : SecondScreenHost {
    explicit PastingHost(const DeepView& v) : view(v) {}
    bool PollEvent(ViewEvent&) override { return false; }
    bool WaitEvent(ViewEvent& e) override {
        said.push_back(view.message());
        had_picture.push_back(view.has_picture());
        if (pasted) return false;
        pasted = true;
        e = {ViewEvent::Kind::Key, 22};
        return true;
    }
    int width() const override { return 64; }
    int height() const override { return 32; }
    void Present(const std::uint32_t*, int, int) override {}
    std::string Clipboard() override { return "0,0,1e3,1000"; }
    void SetClipboard(const std::string&) override {}

    const DeepView& view;
    bool pasted = false;
    std::vector<std::string> said;
    std::vector<bool> had_picture;
};

// A reference orbit refused its memory (a point that never escapes, with 2e9 iterations; the
// fault plan refuses its first block): the view says so on its information line, and the next
// view comes as any other.
TEST(DeepView, AReferenceRefusedMemoryIsSaidAndTheViewGoesOn) {
    FaultPlan faults;
    faults.fail_alloc = {1};
    HeadlessPlatform platform({}, faults);
    DeepView view(platform, std::make_unique<DeepEngineView>(2, &platform));
    std::string error;
    view.Open(*ViewPlace::Parse("0,0,1e3,2000000000", error));
    PastingHost host(view);
    EXPECT_EQ(view.Run(host), SecondScreen::Left::Ended);
    EXPECT_EQ(host.said,
              (std::vector<std::string>{"not enough memory for a deep render of 64 x 32", ""}));
    EXPECT_EQ(host.had_picture, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.place().Text(), "0,0,1e3,1000");
    EXPECT_EQ(view.counts(), std::vector<std::uint32_t>(64 * 32, 1000));
}

// The full picture's reference is made beside the coarse picture, which comes from the
// reference before (a point that escapes at once serves any iterations); input stops the wait
// for it at once. The picture's centre is just past the cusp at 1/4, whose orbit takes some
// 3e7 iterations to escape, seconds: from the ninth allocation attempt on (the table after that
// orbit) the fault plan refuses memory, so that an engine that waited for it would be seen there.
TEST(DeepView, InputStopsTheWaitForTheReferenceMadeAhead) {
    FaultPlan faults;
    for (long k = 9; k <= 60; ++k) faults.fail_alloc.insert(k);
    HeadlessPlatform platform({}, faults);
    auto made = std::make_unique<DeepEngineView>(2, &platform);
    DeepEngineView& engine = *made;
    std::string error;
    const ViewPlace before = *ViewPlace::Parse("2,0,1,100", error);
    const ViewPlace slow = *ViewPlace::Parse("0.25000000000001,0,1,2000000000", error);
    ViewData data;
    data.Resize(8 * 16, false);
    std::atomic<bool> stop{false};
    ViewProgress progress;
    ASSERT_EQ(engine.Calculate(before, 8, 16, 1, data, stop, progress), ViewOutcome::Done);
    // The coarse picture, 1 x 2 pixels at 1/4 +- 2i, which escape at once.
    data.Resize(1 * 2, false);
    ASSERT_EQ(engine.Calculate(slow, 8, 16, 8, data, stop, progress), ViewOutcome::Done);
    EXPECT_TRUE(engine.last_stats().reference_reused);
    EXPECT_LT(data.n[0], 5u);
    stop = true;
    data.Resize(8 * 16, false);
    EXPECT_EQ(engine.Calculate(slow, 8, 16, 1, data, stop, progress), ViewOutcome::Stopped);
    // The engine stops the orbit as it goes; then its attempts can be counted.
    made.reset();
    EXPECT_LT(platform.test_hooks().alloc_attempts(), 9);
}

}  // namespace
}  // namespace orvane
