// Who the program is and how its window and page are set up, in one place.
// Everything here is fixed at build time: the program has no configuration of
// its own. What the page may ask of the host is the table in operations.hpp.
#pragma once

#include <string_view>

#include "build_info.hpp"  // generated from the build settings

namespace zv {

inline constexpr std::string_view kProductName = "Zorvanta";
// Names the storage folder under $XDG_DATA_HOME: changing it starts every
// user on empty storage.
inline constexpr std::string_view kAppId = "Zorvanta";
// The desktop's name for the program: the desktop entry, the icon and the
// metainfo are installed under it, and the window's class and Wayland app id
// carry it so a task bar finds the entry (and its icon) for the window.
// CMake reads it from this line.
inline constexpr std::string_view kDesktopId = "org.zorvanta.Zorvanta";
// The project version of CMakeLists.txt; the page shows the same string.
inline constexpr std::string_view kVersion = build::kVersion;
inline constexpr std::string_view kDescription = "Personal budget planner";

// The page's origin. The engine's own storage of older versions is keyed by
// it (localstorage/zorvanta_localhost_0.localstorage, moved into our store at
// start), so it must never change.
inline constexpr std::string_view kScheme = "zorvanta";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kEntryDocument = "index.html";
inline constexpr std::string_view kPageResourcePrefix = "/zorvanta/page/";
inline constexpr std::string_view kIconResourcePrefix = "/zorvanta/icons/";
inline constexpr std::string_view kBridgeScriptResource = "/zorvanta/host/bridge.js";
inline constexpr std::string_view kMessageHandler = "host";

struct WindowSettings {
    std::string_view label = "main";
    std::string_view title = "Zorvanta";
    int width = 1920;   // logical pixels; no minimum, no maximum, no position
    int height = 1800;
    bool decorated = false;   // the page draws header, drag region and buttons
    bool shadow = true;       // kept by client-side decorations with an empty title bar
    bool resizable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool keyboard_zoom = false;
};
inline constexpr WindowSettings kMainWindow{};

// Off by default: with software rendering only, compositing layers cost memory
// and start-up time without making anything smoother.
inline constexpr bool kAcceleratedCompositing = false;

}  // namespace zv
