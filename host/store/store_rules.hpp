// The rules that keep the page's storage safe, as plain functions without
// GTK, SQLite or files: which backups to keep and which to restore from, and
// how much free space a start and a write need.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::store {

// --- Backups -------------------------------------------------------------------

// One copy per day, named after the local date, and the copy taken at the
// latest start, replaced at every start.
inline constexpr std::string_view kLastStartBackup = "localstorage-last-start.sqlite";
// The copy taken at the latest normal close, replaced at every close.
inline constexpr std::string_view kLastCloseBackup = "localstorage-last-close.sqlite";
std::string daily_backup_name(std::string_view day);  // day as YYYY-MM-DD
// The day of a daily copy's name, or nullopt for any other name.
std::optional<std::string> backup_day(std::string_view name);

struct DailyBackup {
    std::string name;
    std::string day;   // YYYY-MM-DD
    bool good = true;  // passes SQLite's integrity check
};
// The daily copies to delete so that the newest `keep` days remain. A good
// copy is never deleted when no good copy would be left among the kept ones:
// a run of damaged days must not take the last good backup with it.
std::vector<std::string> backups_to_delete(std::vector<DailyBackup> daily, std::size_t keep);

struct BackupCandidate {
    std::string name;
    std::int64_t mtime = 0;  // nanoseconds
};
// The order in which to try backups for a restore: newest first; the copy of
// the last start wins a tie, as it is the later copy of the same day.
std::vector<std::string> restore_order(std::vector<BackupCandidate> candidates);

// Where a damaged store is moved: its name with the time it was found.
std::string damaged_name(std::string_view file, std::string_view stamp);

// --- Free space -------------------------------------------------------------------

// What a start needs free beside the store: a fixed floor for the store's
// log (folded back at 1 MiB and cut to 4 MiB, item_store.hpp) and the
// engine's files, and the store's size twice, once for the backup taken at
// start and once for the copy of the day (the store here counts the engine's
// store too while its items still have to move).
inline constexpr std::uint64_t kStartFloor = 8u << 20;
std::uint64_t required_free_space(std::uint64_t store_bytes);
// While running, a write needs room for its text in the log and, at the
// fold, in the store, with a floor: below that it is refused with a message
// rather than left to fail half-way.
inline constexpr std::uint64_t kWriteFloor = 2u << 20;
bool room_for_write(std::uint64_t free_bytes, std::uint64_t text_bytes);

std::string human_bytes(std::uint64_t bytes);

}  // namespace zv::store
