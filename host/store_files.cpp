// Every check here happens while the engine has not yet seen the file: the
// engine itself replaces a store it cannot read with an empty one and keeps
// nothing.
#include "store_files.hpp"

#include "files.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::store {
namespace {

using files::join;

constexpr const char* kCompanions[] = {"", "-wal", "-shm"};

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

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

Check check_store(const std::string& path, bool read_items) {
    Check out;
    if (!files::exists(path)) return out;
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

std::optional<std::string> copy_store(const std::string& from, const std::string& to) {
    std::string tmp = to + ".tmp";
    g_unlink(tmp.c_str());
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    std::string error;
    bool ok = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (!ok) error = "cannot open " + from + ": " + (src ? sqlite3_errmsg(src) : "out of memory");
    if (ok && sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        ok = false;
        error = "cannot make " + tmp + ": " + (dst ? sqlite3_errmsg(dst) : "out of memory");
    }
    if (ok) {
        sqlite3_busy_timeout(src, 2000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        if (sqlite3_backup_finish(b) != SQLITE_OK) ok = false;
        // The copy takes the store's log mode with its pages; a copy in
        // rollback mode is one file, and checking it leaves nothing beside it.
        // The pages copied include the store's free ones, which may still
        // hold values the page has long replaced (an old password among
        // them): the copy is rebuilt without them.
        ok = ok && exec(dst, "PRAGMA journal_mode=DELETE") && exec(dst, "VACUUM");
        if (!ok) error = sqlite3_errmsg(dst);
    }
    sqlite3_close(src);
    if (sqlite3_close(dst) != SQLITE_OK) ok = false;
    // The budget is private: SQLite would create the copy readable by all.
    if (ok && g_chmod(tmp.c_str(), 0600) != 0) ok = false, error = files::error_text(errno);
    if (ok && !files::sync_file(tmp)) ok = false, error = files::error_text(errno);
    if (ok && ::rename(tmp.c_str(), to.c_str()) != 0)
        ok = false, error = "cannot name the copy " + to + ": " + files::error_text(errno);
    if (ok) return std::nullopt;
    g_unlink(tmp.c_str());
    for (const char* suffix : {"-journal", "-wal", "-shm"}) g_unlink((tmp + suffix).c_str());
    return error.empty() ? std::string("the copy failed") : error;
}

namespace {

std::string utf16le(const std::string& s) {
    glong n = 0;
    gunichar2* u = g_utf8_to_utf16(s.c_str(), glong(s.size()), nullptr, &n, nullptr);
    if (!u) return "";
    std::string out(reinterpret_cast<const char*>(u), std::size_t(n) * 2);
    g_free(u);
    return out;
}

std::optional<std::string> put_back(const std::string& path, const std::vector<Replay>& replay) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string error = db ? sqlite3_errmsg(db) : "cannot open " + path;
        sqlite3_close(db);
        return error;
    }
    bool ok = exec(db, "BEGIN");
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* drop = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO ItemTable (key, value) VALUES (?, ?)", -1, &put, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db, "DELETE FROM ItemTable WHERE key = ?", -1, &drop, nullptr) == SQLITE_OK;
    for (const auto& r : replay) {
        if (!ok) break;
        sqlite3_stmt* st = r.value ? put : drop;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, r.key.data(), int(r.key.size()), SQLITE_TRANSIENT);
        if (r.value) {
            std::string blob = utf16le(*r.value);
            sqlite3_bind_blob(st, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(put);
    sqlite3_finalize(drop);
    ok = ok && exec(db, "COMMIT");
    std::optional<std::string> error;
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return error;
}

}  // namespace

std::optional<std::string> copy_store_current(const std::string& from, const std::string& journal,
                                              const std::string& to) {
    std::string part = to + ".part";
    if (auto error = copy_store(from, part)) return error;
    std::optional<std::string> error;
    gchar* raw = nullptr;
    gsize length = 0;
    if (!journal.empty() && g_file_get_contents(journal.c_str(), &raw, &length, nullptr)) {
        auto records = decode_journal(std::string_view(raw, length));
        g_free(raw);
        auto copy = check_store(part, true);
        if (copy.state != State::Good) error = "the copy cannot be read: " + copy.detail;
        auto done = error ? Reconciled{} : reconcile(records, copy.items, false);
        if (!error && !done.replay.empty()) error = put_back(part, done.replay);
    }
    if (!error && !files::sync_file(part)) error = files::error_text(errno);
    if (!error && ::rename(part.c_str(), to.c_str()) != 0)
        error = "cannot name the copy " + to + ": " + files::error_text(errno);
    if (error) g_unlink(part.c_str());
    return error;
}

std::optional<std::string> backups_problem(const std::string& backups) {
    if (g_mkdir_with_parents(backups.c_str(), 0700) != 0)
        return "cannot make " + backups + ": " + files::error_text(errno);
    if (::access(backups.c_str(), R_OK | W_OK | X_OK) != 0)
        return "cannot write to " + backups + ": " + files::error_text(errno);
    return std::nullopt;
}

// Today's copy is kept once made: later starts of the day replace only the
// copy of the last start, so a bad change during the day can still be undone
// from the morning's copy.
std::vector<std::string> take_backups(const std::string& store, const std::string& backups,
                                      std::string_view day, std::size_t keep) {
    std::vector<std::string> problems;
    if (auto p = backups_problem(backups)) return {*p};
    std::string last = join(backups, kLastStartBackup);
    std::string fresh = last + ".new";
    if (auto error = copy_store(store, fresh)) return {"cannot copy the store to " + backups + ": " + *error};
    std::string today = join(backups, daily_backup_name(day));
    if (!files::exists(today) && ::link(fresh.c_str(), today.c_str()) != 0)
        problems.push_back("cannot keep the copy of the day as " + today + ": " + files::error_text(errno));
    if (::rename(fresh.c_str(), last.c_str()) != 0) {
        problems.push_back("cannot name the copy of this start " + last + ": " + files::error_text(errno));
        g_unlink(fresh.c_str());
    }
    if (!files::sync_dir(backups)) problems.push_back("cannot sync " + backups + ": " + files::error_text(errno));

    std::vector<DailyBackup> daily;
    for (const auto& name : files::list_dir(backups))
        if (auto d = backup_day(name)) daily.push_back({name, *d, true});
    if (daily.size() <= keep) return problems;
    for (auto& b : daily) b.good = check_store(join(backups, b.name), false).state == State::Good;
    for (const auto& name : backups_to_delete(daily, keep))
        for (const char* suffix : kCompanions) {
            std::string path = join(backups, name) + suffix;
            if (g_unlink(path.c_str()) != 0 && errno != ENOENT)
                problems.push_back("cannot delete the old copy " + path + ": " + files::error_text(errno));
        }
    files::sync_dir(backups);
    return problems;
}

Moved move_aside(const std::string& store, const std::string& backups, std::string_view stamp_in) {
    if (g_mkdir_with_parents(backups.c_str(), 0700) != 0)
        return {"", "cannot make " + backups + ": " + files::error_text(errno)};
    char* base = g_path_get_basename(store.c_str());
    std::string name = base;
    g_free(base);
    // Two damaged stores found within a second must not share a name: the
    // second would replace the first.
    std::string stamp(stamp_in);
    auto taken = [&](const std::string& s) {
        for (const char* suffix : kCompanions)
            if (files::exists(join(backups, damaged_name(name + suffix, s)))) return true;
        return false;
    };
    for (int n = 2; taken(stamp); ++n) stamp = std::string(stamp_in) + "-" + std::to_string(n);
    for (const char* suffix : kCompanions) {
        std::string from = store + suffix;
        if (!files::exists(from)) continue;
        std::string to = join(backups, damaged_name(name + suffix, stamp));
        if (::rename(from.c_str(), to.c_str()) != 0)
            return {"", "cannot move " + from + " to " + to + ": " + files::error_text(errno)};
    }
    files::sync_dir(backups);
    return {join(backups, damaged_name(name, stamp)), ""};
}

std::optional<BackupCandidate> restore_newest(const std::string& store, const std::string& backups) {
    std::vector<BackupCandidate> candidates;
    for (const auto& name : files::list_dir(backups)) {
        if (name != kLastStartBackup && !backup_day(name)) continue;
        struct stat st {};
        if (::stat(join(backups, name).c_str(), &st) == 0) candidates.push_back({name, st.st_mtime});
    }
    for (const auto& name : restore_order(candidates)) {
        std::string path = join(backups, name);
        if (check_store(path, false).state != State::Good) continue;
        if (copy_store(path, store)) continue;
        char* dir = g_path_get_dirname(store.c_str());
        files::sync_dir(dir);
        g_free(dir);
        for (const auto& c : candidates)
            if (c.name == name) return c;
    }
    return std::nullopt;
}

std::optional<Refusal> unwritable_part(const std::string& store_dir, const std::string& store_file) {
    if (files::exists(store_dir) && ::access(store_dir.c_str(), R_OK | W_OK | X_OK) != 0)
        return Refusal{store_dir, files::error_text(errno)};
    for (const char* suffix : kCompanions) {
        std::string path = store_file + suffix;
        if (files::exists(path) && ::access(path.c_str(), R_OK | W_OK) != 0)
            return Refusal{path, files::error_text(errno)};
    }
    return std::nullopt;
}

}  // namespace zv::store
