// The rules of the backups a person can reach (backups.cpp), as plain
// functions without GTK, SQLite or files: which files of the backup folder
// are backups, the names of the copies taken before a restore or a move,
// and the list the page is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::backups {

enum class Kind { LastStart, LastClose, Daily, BeforeRestore, BeforeMove, BeforeImport };

// The kind of a backup file's name, or nullopt for any other file of the
// folder (a damaged store kept aside, a temporary copy, a log).
std::optional<Kind> kind_of(std::string_view name);
// "lastStart", "lastClose", "daily", "beforeRestore", "beforeMove", "beforeImport"
std::string_view kind_name(Kind kind);

// The copy of the state a restore replaces; `stamp` is the local time as
// YYYY-MM-DD-HHMMSS.
std::string before_restore_name(std::string_view stamp);
// The copy of the engine's own store taken before its items move into ours;
// `stamp` as above.
std::string before_move_name(std::string_view stamp);
// Copies taken before restores are kept this many, newest first.
inline constexpr std::size_t kBeforeRestoreKept = 5;
std::vector<std::string> before_restore_to_delete(std::vector<std::string> names, std::size_t keep);
// The copy of the state an "Import everything" replaces, taken while the
// program runs; kept as many as the copies before a restore.
std::string before_import_name(std::string_view stamp);
std::vector<std::string> before_import_to_delete(std::vector<std::string> names, std::size_t keep);

struct Entry {
    std::string name;
    Kind kind = Kind::Daily;
    std::uint64_t size = 0;  // bytes
    std::int64_t mtime = 0;  // seconds
};
// Newest first; the copy of the last start before a daily copy of the same
// second, as it is the later one.
std::vector<Entry> newest_first(std::vector<Entry> entries);
// { "folder": …, "backups": [ { "name", "kind", "size", "mtime" } ] }
std::string list_json(std::string_view folder, const std::vector<Entry>& entries);


}  // namespace zv::backups
