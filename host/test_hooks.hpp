// Rules of the test build's hooks that need no window, so the host tests can
// call them. Nothing here is linked into the shipped program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The script that pins the page's clock to `value` ("YYYY-MM-DD", taken at
// noon, or "YYYY-MM-DDTHH:MM[:SS]", local time), or nullopt when `value` is
// no such date. Only a checked date reaches the script's text.
std::optional<std::string> test_clock_script(std::string_view value);

// One message box's text as a record of the message log: the text and a NUL,
// so that texts with line breaks stay one record.
std::string message_log_record(std::string_view text);

}  // namespace zv
