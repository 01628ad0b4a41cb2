// The web view's settings, in one place: the program and the benchmark floor
// (which must do the same kind of work as the program) both build their view
// with these.
#pragma once

#include "identity.hpp"

#include <webkit2/webkit2.h>

namespace zv {

inline WebKitSettings* make_view_settings() {
    return webkit_settings_new_with_settings(
        "hardware-acceleration-policy",
        kAcceleratedCompositing ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-developer-extras", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        nullptr);
}

}  // namespace zv
