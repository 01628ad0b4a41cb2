// What start-up decides before any window exists: the command line and the
// window's first size. Plain functions without GTK, tested in tests/host/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::launch {

enum class Action { run, help, version, fail };

struct Command {
    Action action = Action::run;
    std::string error;  // one line, for Action::fail
};

// argv without the program name. ignore_unknown lets a test build take the
// arguments its driver adds. The program has no options of its own
// beyond --help and --version; anything else is an error, so a mistyped
// option never starts the program with a surprise.
Command parse_command_line(const std::vector<std::string_view>& args,
                           bool ignore_unknown = false);

std::string help_text(std::string_view program);
std::string version_text();

struct Size {
    int width = 0, height = 0;
};

// The wanted size, made to fit inside the work area of the monitor. A work
// area that reports nothing usable leaves the wanted size alone.
Size fit_to_work_area(Size wanted, Size work_area);

// Which resize edge a point of the window is on, for a window that draws no
// frame of its own: a band of `band` pixels along each side, and corners
// reaching `corner` pixels along both sides from each corner.
enum class Edge { none, north_west, north, north_east, west, east, south_west, south, south_east };
Edge resize_edge_at(int x, int y, Size window, int band, int corner);

// The message for a start without a reachable display: which variables were
// looked at and what they held.
std::string no_display_message(const char* x11_display, const char* wayland_display);

}  // namespace zv::launch
