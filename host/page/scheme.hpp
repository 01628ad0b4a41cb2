// Serves the page's built-in files at zorvanta://localhost/.
#pragma once

#include "config.hpp"

#include <webkit2/webkit2.h>

namespace zv {

struct App;

// Also answers the page's reads of its items (store_bridge.cpp).
void register_page_scheme(WebKitWebContext* context, App& app);
std::string entry_uri();

}  // namespace zv
