// Serves the page's built-in files at zorvanta://localhost/.
#pragma once

#include "config.hpp"

#include <webkit2/webkit2.h>

namespace zv {

void register_page_scheme(WebKitWebContext* context, const Config& config);
std::string entry_uri();

}  // namespace zv
