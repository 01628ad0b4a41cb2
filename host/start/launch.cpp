#include "launch.hpp"

#include "identity.hpp"
#include "policy.hpp"

#include <algorithm>

namespace zv::launch {

Command parse_command_line(const std::vector<std::string_view>& args, bool ignore_unknown) {
    Command cmd;
    for (auto arg : args) {
        if (arg == "--help" || arg == "-h") {
            cmd.action = Action::help;
            return cmd;
        }
        if (arg == "--version") {
            cmd.action = Action::version;
            continue;
        }
        if (ignore_unknown) continue;
        cmd.action = Action::fail;
        // Echoed back, so keep it to one printable line of modest length.
        std::string shown;
        for (char c : arg.substr(0, 80))
            shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
        if (arg.size() > 80) shown += "...";
        if (!arg.empty() && arg[0] == '-')
            cmd.error = "unknown option '" + shown + "' (try --help)";
        else
            cmd.error = "unexpected argument '" + shown + "': the program takes no files (try --help)";
        return cmd;
    }
    return cmd;
}

std::string help_text(std::string_view program) {
    std::string p(program);
    return "Usage: " + p + " [--help | --version]\n" +
           std::string(kProductName) + ": " + std::string(kDescription) + ".\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Budgets are kept in $XDG_DATA_HOME/" + std::string(kAppId) +
           " (~/.local/share/" + std::string(kAppId) + " by default).\n";
}

std::string version_text() {
    return std::string(kProductName) + " " + std::string(kVersion) + "\n";
}

Size fit_to_work_area(Size wanted, Size work_area) {
    if (work_area.width <= 0 || work_area.height <= 0) return wanted;
    return {std::min(wanted.width, work_area.width), std::min(wanted.height, work_area.height)};
}

Edge resize_edge_at(int x, int y, Size window, int band, int corner) {
    if (x < 0 || y < 0 || x >= window.width || y >= window.height) return Edge::none;
    const bool left = x < band, right = x >= window.width - band;
    const bool top = y < band, bottom = y >= window.height - band;
    if (!left && !right && !top && !bottom) return Edge::none;
    // Near a corner along either side counts as the corner: a 5 px band
    // alone would make the diagonal drag hard to hit.
    const bool near_left = x < corner, near_right = x >= window.width - corner;
    const bool near_top = y < corner, near_bottom = y >= window.height - corner;
    if ((top && near_left) || (left && near_top)) return Edge::north_west;
    if ((top && near_right) || (right && near_top)) return Edge::north_east;
    if ((bottom && near_left) || (left && near_bottom)) return Edge::south_west;
    if ((bottom && near_right) || (right && near_bottom)) return Edge::south_east;
    if (top) return Edge::north;
    if (bottom) return Edge::south;
    return left ? Edge::west : Edge::east;
}

std::string no_display_message(const char* x11_display, const char* wayland_display) {
    auto set = [](const char* v) { return v && *v; };
    if (!set(x11_display) && !set(wayland_display))
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; "
               "start it from a desktop session";
    std::string tried;
    if (set(wayland_display)) tried += "WAYLAND_DISPLAY=" + std::string(wayland_display);
    if (set(x11_display)) {
        if (!tried.empty()) tried += ", ";
        tried += "DISPLAY=" + std::string(x11_display);
    }
    return "cannot open the display (" + tried + ")";
}

}  // namespace zv::launch

namespace zv::launch {

std::string application_id(std::string_view base, std::string_view data_dir,
                           std::string_view default_data_dir) {
    if (data_dir == default_data_dir) return std::string(base);
    // An element may not start with a digit: the hash gets a letter first.
    return std::string(base) + ".d" + policy::short_hash(data_dir);
}

std::string instance_lock_path(std::string_view data_dir) {
    return std::string(data_dir) + "/instance.lock";
}

long lock_holder(std::string_view text) {
    long pid = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10; ++i, ++digits)
        pid = pid * 10 + (text[i] - '0');
    if (digits == 0 || digits == 10) return 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
    return i == text.size() && pid > 0 ? pid : 0;
}

}  // namespace zv::launch
