#include "desktop_rules.hpp"

#include <charconv>

namespace zv::desktop {

ColorScheme color_scheme_from_portal(std::uint32_t value) {
    switch (value) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::none;
    }
}

ColorScheme color_scheme_from_gsettings(std::string_view value) {
    if (value == "prefer-dark") return ColorScheme::dark;
    if (value == "prefer-light") return ColorScheme::light;
    return ColorScheme::none;
}

std::string format_window_state(const WindowState& state) {
    return "width=" + std::to_string(state.width) + "\nheight=" + std::to_string(state.height) +
           "\nmaximized=" + (state.maximized ? "true" : "false") + "\n";
}

namespace {

std::optional<int> side(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < kMinWindowSide || value > kMaxWindowSide) return std::nullopt;
    return value;
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
    std::optional<int> width, height;
    bool maximized = false;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const auto key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "width") width = side(value);
        else if (key == "height") height = side(value);
        else if (key == "maximized") maximized = value == "true";
    }
    if (!width || !height) return std::nullopt;
    return WindowState{*width, *height, maximized};
}

}  // namespace zv::desktop
