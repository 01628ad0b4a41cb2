// The application configuration: everything start-up decides before the
// window opens. Built off the main thread and joined before GTK starts.
#pragma once

#include <string>
#include <unordered_set>

namespace zv {

struct Config {
    std::string data_dir;      // WebKit's persistent data, localStorage among it
    std::string cache_dir;
    std::string download_dir;  // where downloads land and text files may be written
    std::unordered_set<std::string> page_files;  // relative to the page's resource root
};

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
// Does not return on failure: exits with status 101 after a message on
// stderr, or stops with a fatal message when the thread cannot be made.
Config build_config_or_exit();

// Exit status of every start that cannot go on.
inline constexpr int kStartFailureStatus = 101;
// Writes `message` to stderr, shows it in a message dialog when a display can
// be opened, and exits with kStartFailureStatus.
[[noreturn]] void fail_start(const std::string& message);

}  // namespace zv
