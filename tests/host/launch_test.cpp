/*
 * Checks the decisions made around start-up and the window: what the arguments ask for, what to
 * say without a display, how large the window may be, which edge the pointer is on, and which
 * application id and lock belong to a data folder. These are functions from values to values, so
 * no window is opened and no lock is taken. GLib is asked just to judge whether the ids made here
 * are valid.
 */
#include "launch.hpp"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <string>
#include <vector>

using namespace zv::launch;

namespace {

// Lets the tests pass a braced list, strict unless they say otherwise. The views do not own their
// text, so a string passed in has to outlive the call.
Command parse(std::vector<std::string_view> args, bool lenient = false) {
    return parse_command_line(args, lenient);
}

}  // namespace

// The mixed cases fix the precedence: help wins over version and over an unknown argument after
// it, while an unknown argument turns a version request into a failure. A bare "--", an empty
// argument and a value given to --help fail as well.
TEST(CommandLine, ChoosesWhatToDo) {
    struct Case {
        std::vector<std::string_view> args;
        Action action;
    } cases[] = {
        {{}, Action::run},
        {{"--help"}, Action::help},
        {{"-h"}, Action::help},
        {{"--version"}, Action::version},
        {{"--version", "--help"}, Action::help},
        {{"--help", "--bogus"}, Action::help},
        {{"--bogus"}, Action::fail},
        {{"-x"}, Action::fail},
        {{"--version", "--bogus"}, Action::fail},
        {{"budget.csv"}, Action::fail},
        {{"--"}, Action::fail},
        {{""}, Action::fail},
        {{"--help=yes"}, Action::fail},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The quotes make an empty argument visible in a failure message.
        for (auto a : c.args) shown += "'" + std::string(a) + "' ";
        EXPECT_EQ(parse(c.args).action, c.action) << shown;
    }
}

TEST(CommandLine, TheErrorIsOnePrintableLineNamingTheArgument) {
    EXPECT_NE(parse({"--frobnicate"}).error.find("'--frobnicate'"), std::string::npos);
    EXPECT_NE(parse({"notes.txt"}).error.find("'notes.txt'"), std::string::npos);
    // This argument is 510 bytes long and holds a line break and an escape sequence. The error may
    // quote it only with the control characters removed or replaced, and cut short enough to stay
    // below 200 bytes.
    std::string nasty = "--a\nb\x1b[31m" + std::string(500, 'x');
    auto e = parse({nasty}).error;
    EXPECT_EQ(e.find('\n'), std::string::npos);
    EXPECT_EQ(e.find('\x1b'), std::string::npos);
    EXPECT_LT(e.size(), 200u);
}

// Lenient parsing skips unknown arguments but still obeys the known ones, so --version after
// --automation is not lost.
TEST(CommandLine, ADriverBuildIgnoresWhatItDoesNotKnow) {
    EXPECT_EQ(parse({"--automation"}, true).action, Action::run);
    EXPECT_EQ(parse({"--automation", "--version"}, true).action, Action::version);
}

TEST(CommandLine, HelpAndVersionTexts) {
    EXPECT_EQ(version_text(), "Zorvanta 0.1.0\n");
    auto help = help_text("zorvanta");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.rfind("Usage: zorvanta ", 0), 0u) << help;
    EXPECT_NE(help.find("--version"), std::string::npos);
}

TEST(NoDisplay, NamesTheVariablesAndWhatTheyHeld) {
    // A null pointer is what getenv gives for an unset variable. Unset and empty must both be
    // accepted, and both names still appear in the message.
    auto none = no_display_message(nullptr, "");
    EXPECT_NE(none.find("DISPLAY"), std::string::npos);
    EXPECT_NE(none.find("WAYLAND_DISPLAY"), std::string::npos);
    EXPECT_NE(no_display_message(":7", nullptr).find("DISPLAY=:7"), std::string::npos);
    auto both = no_display_message(":7", "wayland-1");
    EXPECT_NE(both.find("DISPLAY=:7"), std::string::npos);
    EXPECT_NE(both.find("WAYLAND_DISPLAY=wayland-1"), std::string::npos);
}

TEST(WindowSize, FitsTheWorkArea) {
    // Each side is limited separately: 1920x1800 in 2560x1400 keeps its width and becomes 1400
    // high. One side that is zero or negative makes the whole area unknown, so with -5x700 the
    // height stays 1800 instead of shrinking to 700.
    struct Case {
        Size wanted, area, expected;
    } cases[] = {
        {{1920, 1800}, {1366, 768}, {1366, 768}},
        {{1920, 1800}, {1920, 1053}, {1920, 1053}},  // a panel takes the rest
        {{1920, 1800}, {3840, 2160}, {1920, 1800}},  // a big screen keeps the size
        {{1920, 1800}, {2560, 1400}, {1920, 1400}},  // only the side that is too long
        {{1920, 1800}, {0, 0}, {1920, 1800}},        // nothing known: unchanged
        {{1920, 1800}, {-5, 700}, {1920, 1800}},
    };
    for (const auto& c : cases) {
        auto got = fit_to_work_area(c.wanted, c.area);
        EXPECT_EQ(got.width, c.expected.width) << c.area.width << "x" << c.area.height;
        EXPECT_EQ(got.height, c.expected.height) << c.area.width << "x" << c.area.height;
    }
}

// The border is 5 pixels deep and lies inside the window: x from 0 to 4 is west, 795 to 799 is
// east. On the border, the last 16 pixels towards a corner count as that corner, so (15,0) is
// north_west but (16,0) is north, and 784 = 800 - 16 is the first x of the right-hand corners.
// Points outside the window have no edge.
TEST(ResizeEdges, FindTheEdgeUnderThePointer) {
    const Size win{800, 600};
    struct Case {
        int x, y;
        Edge edge;
    } cases[] = {
        {400, 300, Edge::none},       {5, 300, Edge::none},         {400, 5, Edge::none},
        {0, 300, Edge::west},         {4, 300, Edge::west},         {799, 300, Edge::east},
        {795, 300, Edge::east},       {400, 0, Edge::north},        {400, 599, Edge::south},
        {0, 0, Edge::north_west},     {15, 0, Edge::north_west},    {0, 15, Edge::north_west},
        {16, 0, Edge::north},         {799, 0, Edge::north_east},   {799, 15, Edge::north_east},
        {0, 599, Edge::south_west},   {799, 599, Edge::south_east}, {784, 599, Edge::south_east},
        {-1, 300, Edge::none},        {800, 300, Edge::none},       {400, 600, Edge::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resize_edge_at(c.x, c.y, win, 5, 16), c.edge) << c.x << "," << c.y;
}

// --- one program per data folder -------------------------------------------------------

TEST(Instance, TheOwnDefaultFolderKeepsTheDesktopName) {
    using zv::launch::application_id;
    const std::string base = "org.zorvanta.Zorvanta";
    EXPECT_EQ(application_id(base, "/home/ana/.local/share/Zorvanta", "/home/ana/.local/share/Zorvanta"), base);
    struct Case {
        const char* data;
        const char* other;
    };
    // Every other folder is its own program, and a folder always the same one.
    for (auto [data, other] : {Case{"/tmp/zorvanta-e2e-a1/.local/share/Zorvanta", "/tmp/zorvanta-e2e-a2/.local/share/Zorvanta"},
                               Case{"/mnt/usb/Zorvanta", "/mnt/usb2/Zorvanta"},
                               Case{"/1/Zorvanta", "/2/Zorvanta"}}) {
        // A path holds slashes, which an application id may not contain, so it cannot simply be
        // appended to the base. What follows the dot must be valid, differ between folders and be
        // the same on every call, or a second start would not find the first.
        auto id = application_id(base, data, "/home/ana/.local/share/Zorvanta");
        EXPECT_NE(id, base) << data;
        EXPECT_EQ(id.rfind(base + ".", 0), 0u) << id;
        EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
        EXPECT_EQ(id, application_id(base, data, "/home/ana/.local/share/Zorvanta"));
        EXPECT_NE(id, application_id(base, other, "/home/ana/.local/share/Zorvanta")) << other;
    }
}

TEST(Instance, TheLockLiesBesideTheStore) {
    EXPECT_EQ(zv::launch::instance_lock_path("/home/ana/.local/share/Zorvanta"),
              "/home/ana/.local/share/Zorvanta/instance.lock");
}

TEST(Instance, TheLockFileNamesItsHolderOrNoOne) {
    using zv::launch::lock_holder;
    // 0 stands for no holder. The text must be one positive number with at most one line break
    // after it; trailing letters, a second line or a number too large for a 32-bit process id give
    // 0 rather than a partial result.
    EXPECT_EQ(lock_holder("4242\n"), 4242);
    EXPECT_EQ(lock_holder("17"), 17);
    for (const char* none : {"", "\n", "0\n", "-5\n", "12ab\n", "99999999999\n", "4242\n4343\n", "x"})
        EXPECT_EQ(lock_holder(none), 0) << none;
}
