// The store's files: checking, copying, backing up, moving aside and
// restoring the engine's SQLite store. Every function takes the paths it
// works on and reports what failed, so tests run them on temporary folders;
// no GTK, no window.
#pragma once

#include "store_rules.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::store {

enum class State { Missing, Good, Damaged, Unreadable };

struct Check {
    State state = State::Missing;
    std::map<std::string, std::string> items;  // key → value as UTF-8
    std::string detail;
};
// Opens the file read-only (the check changes nothing; the engine is not
// running yet) and runs SQLite's integrity check; with `read_items` also
// reads every key and value.
Check check_store(const std::string& path, bool read_items);

// A consistent copy through SQLite (the main file and its write-ahead log
// read as one), rebuilt without free pages, private to the user, synced, and
// only then given its name. nullopt on success, else why not.
std::optional<std::string> copy_store(const std::string& from, const std::string& to);

// copy_store, brought up to date with the host's journal of the page's
// writes (`journal`, absent or empty for none): the engine commits a write
// about half a second after the page made it, so a copy of the store alone
// taken while the program runs may lack the latest changes.
std::optional<std::string> copy_store_current(const std::string& from, const std::string& journal,
                                              const std::string& to);

// The copy of this start and, on the first start of `day` (YYYY-MM-DD), the
// copy of the day; then daily copies beyond the newest `keep` days go (the
// last good one never). Every step that fails is reported, in order; the
// start goes on without the copy.
std::vector<std::string> take_backups(const std::string& store, const std::string& backups,
                                      std::string_view day, std::size_t keep);

// Moves the store and its -wal/-shm into `backups` under damaged_name with
// `stamp` (made unique there). The new path of the store, or the error.
struct Moved {
    std::string path;
    std::string error;
};
Moved move_aside(const std::string& store, const std::string& backups, std::string_view stamp);

// The newest backup that passes the check, copied into place; nullopt when
// none could be.
std::optional<BackupCandidate> restore_newest(const std::string& store, const std::string& backups);

// The first of the store's folder, the store and its companions that exists
// and cannot be read and written, with the reason; nullopt when all can.
struct Refusal {
    std::string path;
    std::string reason;
};
std::optional<Refusal> unwritable_part(const std::string& store_dir, const std::string& store_file);

// Whether `backups` can be made and written: nullopt, or why not.
std::optional<std::string> backups_problem(const std::string& backups);

}  // namespace zv::store
