// The one JSON string escaper of the host. It lives with the store, the
// first of the host's parts, so that the store's own texts (the backup list,
// a scrubbed record) and every later part (policy, the bridge) share it.
#pragma once

#include <string>
#include <string_view>

namespace zv::policy {

// `s` as a JSON string literal, quotes included. Control characters, the
// quote and the backslash are escaped, and so are U+2028/U+2029 and "<", so
// the text is safe inside any script; other UTF-8 passes through unchanged.
std::string json_string(std::string_view s);

}  // namespace zv::policy
