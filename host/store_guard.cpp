// Before the engine opens the page's store: enough free space, an intact
// store, and a backup of it. The engine itself replaces a store it cannot
// read with an empty one and keeps nothing, so every check here happens
// while the engine has not yet seen the file.
#include "store.hpp"

#include "config.hpp"
#include "identity.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zv {
namespace {

constexpr std::size_t kDaysKept = 7;

std::string join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::uint64_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::string now_text(const char* format) {
    GDateTime* now = g_date_time_new_now_local();
    char* s = g_date_time_format(now, format);
    std::string out = s ? s : "";
    g_free(s);
    g_date_time_unref(now);
    return out;
}

bool sync_path(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
bool sync_dir(const std::string& dir) { return sync_path(dir, O_RDONLY | O_DIRECTORY); }

enum class State { Missing, Good, Damaged, Unreadable };

struct Check {
    State state = State::Missing;
    std::map<std::string, std::string> items;  // key → value as UTF-8
    std::string detail;
};

// Values are UTF-16LE in the store; a value that does not convert is kept as
// a marker no page text can equal.
std::string value_text(const void* blob, int bytes) {
    if (!blob || bytes <= 0) return "";
    glong n = bytes / 2;
    std::vector<gunichar2> units(static_cast<std::size_t>(n));
    std::memcpy(units.data(), blob, std::size_t(n) * 2);
    char* s = g_utf16_to_utf8(units.data(), n, nullptr, nullptr, nullptr);
    if (!s) return std::string("\x01undecodable:") + std::to_string(bytes);
    std::string out = s;
    g_free(s);
    return out;
}

bool is_damage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Opens the file read-only: the check must change nothing, and the engine
// is not running yet, so no one else writes to it.
Check check_store(const std::string& path, bool read_items) {
    Check out;
    if (!exists(path)) return out;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](int code) {
        out.state = is_damage(code) ? State::Damaged : State::Unreadable;
        out.detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        out.items.clear();
        sqlite3_close(db);
        return out;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    std::string verdict;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        if (!verdict.empty()) verdict += "; ";
        verdict += text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc);
    if (verdict != "ok") {
        out.state = State::Damaged;
        out.detail = verdict.substr(0, 300);
        sqlite3_close(db);
        return out;
    }
    // The engine makes its table when it creates the file; a file without it
    // (emptied, or overwritten by something else) holds none of the data.
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        out.state = State::Damaged;
        out.detail = sqlite3_errmsg(db);
        sqlite3_close(db);
        return out;
    }
    while (read_items && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(st, 0);
        if (!key) continue;
        out.items[reinterpret_cast<const char*>(key)] =
            value_text(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1));
    }
    sqlite3_finalize(st);
    if (read_items && rc != SQLITE_DONE) return fail(rc);
    sqlite3_close(db);
    out.state = State::Good;
    return out;
}

// A consistent copy through SQLite (the main file and its write-ahead log
// read as one), written to a temporary name and synced before it is named.
bool copy_store(const std::string& from, const std::string& to, std::string& error) {
    std::string tmp = to + ".tmp";
    g_unlink(tmp.c_str());
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(src, 2000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        if (sqlite3_backup_finish(b) != SQLITE_OK) ok = false;
        // The copy takes the store's log mode with its pages; a copy in
        // rollback mode is one file, and checking it leaves nothing beside it.
        if (ok && sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ok = false;
        if (!ok) error = sqlite3_errmsg(dst);
    } else {
        error = src ? sqlite3_errmsg(src) : "cannot open";
    }
    sqlite3_close(src);
    if (sqlite3_close(dst) != SQLITE_OK) ok = false;
    // The budget is private: SQLite would create the copy readable by all.
    if (ok) g_chmod(tmp.c_str(), 0600);
    if (ok && !sync_path(tmp, O_RDONLY)) ok = false, error = std::strerror(errno);
    if (ok && ::rename(tmp.c_str(), to.c_str()) != 0) ok = false, error = std::strerror(errno);
    if (!ok) g_unlink(tmp.c_str());
    return ok;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> out;
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return out;
    while (const char* name = g_dir_read_name(d)) out.emplace_back(name);
    g_dir_close(d);
    return out;
}

// Today's copy is kept once made: later starts of the day replace only the
// copy of the last start, so a bad change during the day can still be undone
// from the morning's copy.
void take_backups(const std::string& store, const std::string& backups) {
    if (g_mkdir_with_parents(backups.c_str(), 0700) != 0) return;
    std::string error;
    std::string last = join(backups, std::string(store::kLastStartBackup));
    std::string fresh = last + ".new";
    if (!copy_store(store, fresh, error)) return;
    std::string today = join(backups, store::daily_backup_name(now_text("%Y-%m-%d")));
    if (!exists(today)) ::link(fresh.c_str(), today.c_str());
    ::rename(fresh.c_str(), last.c_str());
    sync_dir(backups);

    std::vector<store::DailyBackup> daily;
    for (const auto& name : list_dir(backups))
        if (auto day = store::backup_day(name))
            daily.push_back({name, *day, true});
    if (daily.size() <= kDaysKept) return;
    for (auto& b : daily) b.good = check_store(join(backups, b.name), false).state == State::Good;
    for (const auto& name : store::backups_to_delete(daily, kDaysKept))
        for (const char* suffix : {"", "-wal", "-shm"})
            g_unlink((join(backups, name) + suffix).c_str());
    sync_dir(backups);
}

// Moves the store and its companion files aside; nothing of it is deleted.
std::string move_aside(const std::string& store, const std::string& backups) {
    if (g_mkdir_with_parents(backups.c_str(), 0700) != 0)
        fail_start(std::string(kProductName) + ": the budget storage is damaged and cannot be moved to " +
                   backups + ": " + std::strerror(errno));
    char* base = g_path_get_basename(store.c_str());
    std::string name = base;
    g_free(base);
    // Two damaged stores found within a second must not share a name: the
    // second would replace the first.
    std::string stamp = now_text("%Y%m%d-%H%M%S");
    auto taken = [&](const std::string& s) {
        for (const char* suffix : {"", "-wal", "-shm"})
            if (exists(join(backups, store::damaged_name(name + suffix, s)))) return true;
        return false;
    };
    for (int n = 2; taken(stamp); ++n) stamp = now_text("%Y%m%d-%H%M%S") + "-" + std::to_string(n);
    std::string moved = join(backups, store::damaged_name(name, stamp));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string from = store + suffix;
        if (!exists(from)) continue;
        std::string to = join(backups, store::damaged_name(name + suffix, stamp));
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail_start(std::string(kProductName) + ": the budget storage " + store +
                       " is damaged and cannot be moved aside: " + std::strerror(errno));
    }
    sync_dir(backups);
    return moved;
}

std::string local_time(std::int64_t seconds) {
    GDateTime* t = g_date_time_new_from_unix_local(seconds);
    if (!t) return "";
    char* s = g_date_time_format(t, "%Y-%m-%d %H:%M");
    std::string out = s ? s : "";
    g_free(s);
    g_date_time_unref(t);
    return out;
}

// The newest backup that passes the check, copied into place.
std::optional<store::BackupCandidate> restore_newest(const std::string& store, const std::string& backups) {
    std::vector<store::BackupCandidate> candidates;
    for (const auto& name : list_dir(backups)) {
        if (name != store::kLastStartBackup && !store::backup_day(name)) continue;
        struct stat st {};
        if (::stat(join(backups, name).c_str(), &st) == 0) candidates.push_back({name, st.st_mtime});
    }
    for (const auto& name : store::restore_order(candidates)) {
        std::string path = join(backups, name);
        if (check_store(path, false).state != State::Good) continue;
        std::string error;
        if (!copy_store(path, store, error)) continue;
        char* dir = g_path_get_dirname(store.c_str());
        sync_dir(dir);
        g_free(dir);
        for (const auto& c : candidates)
            if (c.name == name) return c;
    }
    return std::nullopt;
}

}  // namespace

std::string store_dir(const Config& config) { return join(config.data_dir, "localstorage"); }

// Named after the origin: it must match what the engine derives from it.
std::string store_file(const Config& config) {
    return join(store_dir(config), std::string(kScheme) + "_" + std::string(kHost) + "_0.localstorage");
}

void open_store_or_exit(const Config& config) {
    std::string store = store_file(config);
    std::string backups = join(config.data_dir, "backups");

    std::uint64_t store_bytes = file_size(store) + file_size(store + "-wal");
    struct statvfs fs {};
    if (::statvfs(config.data_dir.c_str(), &fs) == 0) {
        std::uint64_t free_bytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
        std::uint64_t needed = store::required_free_space(store_bytes);
        if (free_bytes < needed)
            fail_start(std::string(kProductName) + ": not enough free space to keep the budget safe in " +
                       config.data_dir + ": " + store::human_bytes(free_bytes) + " free, at least " +
                       store::human_bytes(needed) + " needed. Free some space and start again.");
    }

    // A restore the person asked for in the last run, before anything reads
    // the store.
    std::optional<StoreNotice> notice = apply_pending_restore(config);
    Check check = check_store(store, true);
    bool restored = false;
    if (check.state == State::Damaged) {
        StoreNotice n;  // the damage is the news, over what came of a restore
        n.damaged = move_aside(store, backups);
        // The journal then puts back everything it holds: whatever the store
        // now has is older than it.
        restored = true;
        if (auto from = restore_newest(store, backups)) {
            n.kind = "restored";
            n.backup = from->name;
            n.taken = local_time(from->mtime);
            check = check_store(store, true);
        } else {
            n.kind = "lost";
            check = Check{};
        }
        notice = n;
    } else if (check.state == State::Good) {
        take_backups(store, backups);
    }
    std::optional<std::map<std::string, std::string>> items;
    if (check.state == State::Good || check.state == State::Missing) items = std::move(check.items);
    begin_journal(config, items, restored, notice);
}

}  // namespace zv
