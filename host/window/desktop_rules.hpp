// What the program takes from the desktop, as plain rules: the desktop's
// light or dark preference as its two sources spell it, and the window's
// size and state kept between starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv::desktop {

// The desktop's style preference: none (the theme decides), dark or light.
enum class ColorScheme { none, dark, light };

// The settings portal's org.freedesktop.appearance color-scheme: 0 no
// preference, 1 dark, 2 light; any other number is no preference.
ColorScheme color_scheme_from_portal(std::uint32_t value);
// GSettings' org.gnome.desktop.interface color-scheme: "default",
// "prefer-dark", "prefer-light".
ColorScheme color_scheme_from_gsettings(std::string_view value);

// The window's size (unmaximized) and whether it was maximized.
struct WindowState {
    int width = 0, height = 0;
    bool maximized = false;
};
inline constexpr int kMinWindowSide = 200;
inline constexpr int kMaxWindowSide = 16384;

// The file's text: "width=…", "height=…" and "maximized=true|false" lines.
std::string format_window_state(const WindowState& state);
// Nothing for a text that names no usable size (missing, not a number, less
// than kMinWindowSide or more than kMaxWindowSide); unknown lines are passed
// over, so a later version's additions do not lose the size.
std::optional<WindowState> parse_window_state(std::string_view text);

}  // namespace zv::desktop
