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

// --- One program per data folder ----------------------------------------------

// The application id the program registers on the session bus, which makes
// a second start on the same data folder hand over to the first. The data
// folder of the account's own default place ($HOME of the password database,
// .local/share) keeps `base`, the desktop entry's name, so the desktop finds
// the entry by it; any other data folder (another XDG_DATA_HOME, as tests run
// many programs on one bus) adds an element made from a hash of the folder,
// so programs on different folders are different programs. Both folders are
// passed resolved (no "..", no links, no trailing slash).
std::string application_id(std::string_view base, std::string_view data_dir,
                           std::string_view default_data_dir);

// The file beside the store that the running program holds an advisory lock
// on for its whole life; it holds the holder's process id while it runs and
// nothing after a normal end.
std::string instance_lock_path(std::string_view data_dir);

// The process id the lock file names, or 0 when it names none (a normal end
// leaves it empty).
long lock_holder(std::string_view lock_file_text);

// The message for a start without a reachable display: which variables were
// looked at and what they held.
std::string no_display_message(const char* x11_display, const char* wayland_display);

}  // namespace zv::launch
