#include "desktop_rules.hpp"

#include <gtest/gtest.h>

using namespace zv::desktop;

TEST(ColorScheme, BothSourcesSpellings) {
    EXPECT_EQ(color_scheme_from_portal(0), ColorScheme::none);
    EXPECT_EQ(color_scheme_from_portal(1), ColorScheme::dark);
    EXPECT_EQ(color_scheme_from_portal(2), ColorScheme::light);
    EXPECT_EQ(color_scheme_from_portal(7), ColorScheme::none);
    EXPECT_EQ(color_scheme_from_gsettings("default"), ColorScheme::none);
    EXPECT_EQ(color_scheme_from_gsettings("prefer-dark"), ColorScheme::dark);
    EXPECT_EQ(color_scheme_from_gsettings("prefer-light"), ColorScheme::light);
    EXPECT_EQ(color_scheme_from_gsettings(""), ColorScheme::none);
}

TEST(WindowState, RoundTripsAndRefusesWhatIsNoSize) {
    for (WindowState s : {WindowState{1200, 800, false}, WindowState{1600, 1000, true},
                          WindowState{kMinWindowSide, kMaxWindowSide, false}}) {
        auto back = parse_window_state(format_window_state(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, s.width);
        EXPECT_EQ(back->height, s.height);
        EXPECT_EQ(back->maximized, s.maximized);
    }
    // Written by hand or by another version: line ends, order, extra keys.
    auto other = parse_window_state("maximized=true\r\nheight=700\r\nmonitor=2\r\nwidth=900\r\n");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->width, 900);
    EXPECT_EQ(other->height, 700);
    EXPECT_TRUE(other->maximized);
    for (const char* bad : {"", "width=900\n", "width=900\nheight=abc\n", "width=-5\nheight=700\n",
                            "width=199\nheight=700\n", "width=900\nheight=99999\n",
                            "width=900 \nheight=700\n", "\x01\x02garbage"})
        EXPECT_FALSE(parse_window_state(bad)) << bad;
    auto unsure = parse_window_state("width=900\nheight=700\nmaximized=yes\n");
    ASSERT_TRUE(unsure);
    EXPECT_FALSE(unsure->maximized);
}
