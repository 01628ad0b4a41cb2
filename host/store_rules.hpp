// The rules that keep the page's storage safe, as plain functions without
// GTK, SQLite or files: which backups to keep and which to restore from, how
// much free space a start needs, and the journal's record format and replay.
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
    std::int64_t mtime = 0;  // seconds
};
// The order in which to try backups for a restore: newest first; the copy of
// the last start wins a tie, as it is the later copy of the same day.
std::vector<std::string> restore_order(std::vector<BackupCandidate> candidates);

// Where a damaged store is moved: its name with the time it was found.
std::string damaged_name(std::string_view file, std::string_view stamp);

// --- Free space -------------------------------------------------------------------

// What a start needs free beside the store: a fixed floor for the engine's
// own files and its write-ahead log (which grows to about 4 MiB, 1000 pages,
// before it is folded back into the store), and the store's size twice, once
// for the backup taken at start and once for the copy of the day.
inline constexpr std::uint64_t kStartFloor = 8u << 20;
std::uint64_t required_free_space(std::uint64_t store_bytes);
// While running, a write needs room for its text in the log (UTF-16 in
// pages: measured at 3.3 times the text's length) and in the journal, with
// a floor; below that the engine would drop it silently.
inline constexpr std::uint64_t kWriteFloor = 2u << 20;
bool room_for_write(std::uint64_t free_bytes, std::uint64_t text_bytes);

std::string human_bytes(std::uint64_t bytes);

// --- The journal -----------------------------------------------------------------

// The value's fingerprint that a record carries of what it replaced; an
// absent key has its own.
std::string value_hash(const std::optional<std::string>& value);

struct Record {
    std::string key;
    std::optional<std::string> value;  // nullopt: the key was removed
    // value_hash of what the write replaced; after compaction, the hashes of
    // everything the key's writes replaced, joined by ','.
    std::string prev;
};

// One record as bytes: a header line with lengths and a checksum, then the
// key and the value as they are (any bytes, newlines included).
std::string encode_record(const Record& record);
// The records of a journal file in order. Reading stops at the first record
// that is cut short or fails its checksum (a write torn by a crash); `used`
// is set to the length of the good part.
std::vector<Record> decode_journal(std::string_view data, std::size_t* used = nullptr);

// One record per key with its last value and every value it replaced: the
// same answer from reconcile for any store, in the space of one write per key.
std::vector<Record> compact(const std::vector<Record>& journal);

struct Replay {
    std::string key;
    std::optional<std::string> value;
};
struct Reconciled {
    std::vector<Replay> replay;  // to put into the store, in this order
    std::vector<Record> keep;    // the journal after this start
};
// Compares the journal with the store as it is on disk. A key's last record
// is put back when the store still holds a value the journal saw replaced
// (the store is behind), or always when the store was just restored from a
// backup. A store value the journal never saw is newer than the journal (the
// host died before writing the record) and stays. Only the entries put back
// stay in the journal, each with the store's value as the one it replaces,
// so a start that dies again before the store catches up replays them again.
Reconciled reconcile(const std::vector<Record>& journal,
                     const std::map<std::string, std::string>& store, bool store_restored);

}  // namespace zv::store
