// Every check here happens while the engine has not yet seen the file: the
// engine itself replaces a store it cannot read with an empty one and keeps
// nothing.
#include "store_files.hpp"

#include "files.hpp"
#include "backup_rules.hpp"
#include "item_store.hpp"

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

// Values are UTF-16LE in the engine's store. Half a surrogate pair (which
// the page's strings may hold) becomes U+FFFD, as it has no UTF-8 form.
std::string value_text(const void* blob, int bytes) {
    if (!blob || bytes <= 0) return "";
    std::size_t n = std::size_t(bytes) / 2;
    std::vector<std::uint16_t> units(n);
    std::memcpy(units.data(), blob, n * 2);
    std::string out;
    out.reserve(n);
    char buf[8];
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < n && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        else if (c >= 0xd800 && c <= 0xdfff)
            c = 0xfffd;
        out.append(buf, std::size_t(g_unichar_to_utf8(gunichar(c), buf)));
    }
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
    // Our store has its table `items` (UTF-8 text); the engine's store and
    // copies of it taken by older versions have `ItemTable` (UTF-16). A
    // file with neither (emptied, or overwritten by something else) holds
    // none of the data.
    bool ours = sqlite3_prepare_v2(db, "SELECT key, value FROM items", -1, &st, nullptr) == SQLITE_OK;
    if (!ours) rc = sqlite3_prepare_v2(db, "SELECT key, value FROM ItemTable", -1, &st, nullptr);
    if (!ours && rc != SQLITE_OK) {
        out.state = State::Damaged;
        out.detail = sqlite3_errmsg(db);
        sqlite3_close(db);
        return out;
    }
    out.engine_layout = !ours;
    while (read_items && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(st, 0);
        if (!key) continue;
        std::string k(reinterpret_cast<const char*>(key), std::size_t(sqlite3_column_bytes(st, 0)));
        if (ours) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            out.items[k] = std::string(v ? v : "", std::size_t(sqlite3_column_bytes(st, 1)));
        } else {
            // Older versions kept large texts compact; the value is its text.
            std::string v = value_text(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1));
            if (auto plain = plain_of_compact(v)) v = std::move(*plain);
            out.items[k] = std::move(v);
        }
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
constexpr std::string_view kNoticeFile = "restore-notice";
}

// The notice as lines: kind, the kept state, the backup, when it was taken.
bool keep_notice(const std::string& data_dir, const Notice& n) {
    std::string text = n.kind + "\n" + n.damaged + "\n" + n.backup + "\n" + n.taken + "\n";
    std::string path = files::join(data_dir, std::string(kNoticeFile));
    bool ok = g_file_set_contents_full(path.c_str(), text.data(), gssize(text.size()),
                                       G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
    return ok && files::sync_dir(data_dir);
}

std::optional<Notice> kept_notice(const std::string& data_dir) {
    gchar* raw = nullptr;
    gsize length = 0;
    std::string path = files::join(data_dir, std::string(kNoticeFile));
    if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return std::nullopt;
    std::string text(raw, length);
    g_free(raw);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (lines.size() < 4 || (lines[0] != "userRestored" && lines[0] != "restoreFailed")) return std::nullopt;
    return Notice{lines[0], lines[1], lines[2], lines[3], ""};
}

void forget_notice(const std::string& data_dir) {
    std::string path = files::join(data_dir, std::string(kNoticeFile));
    if (!files::exists(path)) return;
    g_unlink(path.c_str());
    files::sync_dir(data_dir);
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
        if (name != kLastStartBackup && name != kLastCloseBackup && !backup_day(name)) continue;
        struct stat st {};
        // In nanoseconds: the copies of a start and of a close often share a second.
        if (::stat(join(backups, name).c_str(), &st) == 0)
            candidates.push_back({name, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    for (const auto& name : restore_order(candidates)) {
        // Written afresh in our layout, whichever layout the copy has.
        auto copy = check_store(join(backups, name), true);
        if (copy.state != State::Good || write_fresh_store(store, copy.items)) continue;
        for (const auto& c : candidates)
            if (c.name == name) return c;
    }
    return std::nullopt;
}

EngineMove move_from_engine(const std::string& engine, const std::string& store, const std::string& backups,
                            std::string_view stamp) {
    EngineMove out;
    auto check = check_store(engine, true);
    if (check.state == State::Missing) return out;
    if (check.state != State::Good) {
        // Nothing in it can be read: it is kept aside, as a damaged store of ours is.
        auto moved = move_aside(engine, backups, stamp);
        if (!moved.error.empty()) out.error = moved.error;
        return out;
    }
    if (check.items.empty()) return out;
    if (auto p = backups_problem(backups)) return {*p, 0};
    // 1. The engine's store as it is, among the backups.
    std::string copy = join(backups, backups::before_move_name(stamp));
    if (auto why = copy_store(engine, copy)) return {"cannot keep a copy of it: " + *why, 0};
    files::sync_dir(backups);
    // 2. Every item into ours, in one transaction, 3. read back equal.
    {
        ItemStore ours;
        std::optional<std::string> why = ours.open(store);
        if (!why) why = ours.put_all(check.items);
        std::map<std::string, std::string> back;
        if (!why) why = ours.read_all(back);
        for (auto it = check.items.begin(); !why && it != check.items.end(); ++it) {
            auto found = back.find(it->first);
            if (found == back.end() || found->second != it->second) why = "the value of " + it->first + " did not read back equal";
        }
        if (why) return {*why, 0};
    }
    // 4. Only then is the engine's store emptied, in one transaction (a kill
    // before it moves everything again), its freed pages and log cleared.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(engine.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) sqlite3_busy_timeout(db, 2000);
    ok = ok && exec(db, "PRAGMA secure_delete=ON") && exec(db, "DELETE FROM ItemTable");
    if (ok) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::string why = ok ? "" : (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    if (!ok) return {"cannot empty it: " + why, 0};
    return {std::nullopt, check.items.size()};
}

std::optional<std::string> restore_backup(ItemStore& live, const std::string& backup, const std::string& saved) {
    // Never a copy that fails SQLite's integrity check, even when its table reads.
    auto copy = check_store(backup, true);
    if (copy.state != State::Good)
        return copy.state == State::Missing ? "it is not there" : "it does not pass the integrity check";
    std::string store = live.path();
    std::string incoming = store + ".restoring";
    if (auto why = write_fresh_store(incoming, copy.items)) return why;
    // The state it replaces, kept among the backups.
    if (auto why = copy_store(store, saved)) {
        g_unlink(incoming.c_str());
        return "the current state cannot be kept: " + *why;
    }
    live.close();
    for (const char* suffix : {"-wal", "-shm"}) g_unlink((store + suffix).c_str());
    std::optional<std::string> why;
    if (::rename(incoming.c_str(), store.c_str()) != 0) why = "cannot put it in place: " + files::error_text(errno);
    char* dir = g_path_get_dirname(store.c_str());
    files::sync_dir(dir);
    g_free(dir);
    g_unlink(incoming.c_str());
    if (auto reopen = live.open(store)) return why ? why : reopen;
    return why;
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
