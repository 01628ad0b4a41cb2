// Small file-system helpers shared by the storage code: syncing, whole
// writes, listing. Plain POSIX and GLib, no GTK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::files {

std::string join(std::string_view dir, std::string_view name);
bool exists(const std::string& path);        // follows links, like stat
std::uint64_t file_size(const std::string& path);  // 0 when absent
std::vector<std::string> list_dir(const std::string& dir);  // names, no order

// fsync of a file or of a folder (so a rename, link or unlink in it lasts).
bool sync_file(const std::string& path);
bool sync_dir(const std::string& dir);

// Writes every byte, retrying short writes and EINTR.
bool write_all(int fd, std::string_view bytes);

// The text of errno, for messages.
std::string error_text(int error);

// Local time as text: now in a g_date_time_format pattern, and a file time
// (seconds since the epoch) as "YYYY-MM-DD HH:MM" for messages and lists.
std::string now_text(const char* format);
std::string local_time(std::int64_t seconds);

}  // namespace zv::files
