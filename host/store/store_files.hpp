// The store's files: checking, copying, backing up, moving aside and
// restoring the engine's SQLite store. Every function takes the paths it
// works on and reports what failed, so tests run them on temporary folders;
// no GTK, no window.
#pragma once

#include "item_store.hpp"
#include "store_rules.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::store {

// What the page is told at start (or after a restore) about its store.
struct Notice {
    // "restored" (from `backup`), "lost" (no good backup), "userRestored"
    // (the person chose `backup` in the list; `damaged` then names the copy
    // of the state it replaced), "restoreFailed", or "" (nothing to say of
    // the store itself).
    std::string kind;
    std::string damaged;  // where the damaged store was moved
    std::string backup;   // the backup's file name
    std::string taken;    // when the backup was taken, local time, YYYY-MM-DD HH:MM
    // Why no backup could be taken at this start; "" when one was.
    std::string backups;
};

enum class State { Missing, Good, Damaged, Unreadable };

struct Check {
    State state = State::Missing;
    std::map<std::string, std::string> items;  // key → value as UTF-8
    std::string detail;
    bool engine_layout = false;  // the engine's ItemTable, not our items
};
// Opens the file read-only (the check changes nothing) and runs SQLite's
// integrity check; with `read_items` also reads every key and value, from
// our store's layout or the engine's (whose compact values of older
// versions are read as their text).
Check check_store(const std::string& path, bool read_items);

// A consistent copy through SQLite (the main file and its write-ahead log
// read as one), rebuilt without free pages, private to the user, synced, and
// only then given its name. nullopt on success, else why not.
std::optional<std::string> copy_store(const std::string& from, const std::string& to);

// What came of a restore the person asked for, kept in `data_dir` until the
// page says it told the user (forget_notice): a start killed before then
// tells it at the next start. keep_notice is synced when it returns true;
// kept_notice reads nullopt for no file or one that is not a notice.
bool keep_notice(const std::string& data_dir, const Notice& notice);
std::optional<Notice> kept_notice(const std::string& data_dir);
void forget_notice(const std::string& data_dir);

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

// The newest backup that passes the check, written into place as a fresh
// store in our layout; nullopt when none could be.
std::optional<BackupCandidate> restore_newest(const std::string& store, const std::string& backups);

// What the engine's own storage holds, moved into our store: a copy of the
// engine's store kept in `backups` first, every item written in one
// transaction and read back equal, and only then the engine's store emptied
// (a start killed on the way moves everything again). A store that cannot
// be read is moved aside. `moved` counts the items; `error` says what
// stopped the move, with the engine's store left as it was.
struct EngineMove {
    std::optional<std::string> error;
    std::size_t moved = 0;
};
EngineMove move_from_engine(const std::string& engine, const std::string& store, const std::string& backups,
                            std::string_view stamp);

// A restore while running: the copy must pass SQLite's integrity check; its
// items are written into a fresh store beside `live`, the current state is
// copied to `saved`, and `live` is closed, the fresh store put in its place
// and opened again. nullopt, or why not (the store is then as it was).
std::optional<std::string> restore_backup(ItemStore& live, const std::string& backup, const std::string& saved);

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
