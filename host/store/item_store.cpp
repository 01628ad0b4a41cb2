#include "item_store.hpp"

#include "files.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>

namespace zv::store {
namespace {

constexpr std::string_view kCompactMark = "zc1:";

// Every commit ends here: once the log holds enough pages it is folded back
// into the store. With one connection and no reader the fold is whole, so
// the next write starts the log from its beginning again and the log's file
// is cut back to kLogLimitBytes.
int on_commit(void*, sqlite3* db, const char* name, int pages) {
    if (pages >= kCheckpointPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace

std::optional<std::string> ItemStore::error(std::string_view what) const {
    return std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "not open");
}

std::optional<std::string> ItemStore::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
    return error(sql);
}

std::optional<std::string> ItemStore::open(const std::string& path, bool copy) {
    close();
    bool made = !files::exists(path);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        auto why = error("cannot open " + path);
        close();
        return why;
    }
    path_ = path;
    sqlite3_busy_timeout(db_, 2000);
    // Synced at every commit (FULL also syncs the log in WAL mode); freed
    // pages zeroed, so a replaced value (an old password) leaves the file.
    std::optional<std::string> why;
    for (const char* sql : {copy ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA secure_delete=ON",
                            "PRAGMA journal_size_limit=4194304", "PRAGMA wal_autocheckpoint=0",
                            "CREATE TABLE IF NOT EXISTS items (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)",
                            "PRAGMA user_version=1"})
        if (!why) why = exec(sql);
    if (why) {
        close();
        return why;
    }
    sqlite3_wal_hook(db_, on_commit, nullptr);
    // The budget is private: SQLite makes its files as the umask says.
    for (const char* suffix : {"", "-wal", "-shm"}) g_chmod((path + suffix).c_str(), 0600);
    if (made) {
        char* dir = g_path_get_dirname(path.c_str());
        files::sync_dir(dir);
        g_free(dir);
    }
    // A log left by a kill is folded now, so the store starts small.
    checkpoint();
    return std::nullopt;
}

void ItemStore::close() {
    if (!db_) return;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::string> ItemStore::checkpoint() {
    if (!db_) return error("checkpoint");
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        return error("checkpoint");
    return std::nullopt;
}

std::optional<std::string> ItemStore::read_all(std::map<std::string, std::string>& out) const {
    if (!db_) return error("read");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM items", -1, &st, nullptr) != SQLITE_OK) return error("read");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto text = [&](int i) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return std::string(p ? p : "", std::size_t(sqlite3_column_bytes(st, i)));
        };
        out[text(0)] = text(1);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? std::nullopt : error("read");
}

std::optional<std::string> ItemStore::sizes(std::map<std::string, std::size_t>& out) const {
    if (!db_) return error("read");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, length(CAST(value AS BLOB)) FROM items", -1, &st, nullptr) != SQLITE_OK)
        return error("read");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out[std::string(k ? k : "", std::size_t(sqlite3_column_bytes(st, 0)))] = std::size_t(sqlite3_column_int64(st, 1));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? std::nullopt : error("read");
}

std::optional<std::string> ItemStore::get(const std::string& key, std::optional<std::string>& out) const {
    if (!db_) return error("read");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM items WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK)
        return error("read");
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    out.reset();
    if (rc == SQLITE_ROW) {
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = std::string(v ? v : "", std::size_t(sqlite3_column_bytes(st, 0)));
        rc = SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? std::nullopt : error("read");
}

namespace {

bool bind_step(sqlite3_stmt* st, std::string_view key, const std::string* value) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_text(st, 2, value->data(), int(value->size()), SQLITE_STATIC);
    return sqlite3_step(st) == SQLITE_DONE;
}

}  // namespace

std::optional<std::string> ItemStore::put(const std::string& key, const std::string& value) {
    return put_all({{key, value}});
}

std::optional<std::string> ItemStore::remove(const std::string& key) {
    if (!db_) return error("remove");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM items WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK)
        return error("remove");
    bool ok = bind_step(st, key, nullptr);
    sqlite3_finalize(st);
    return ok ? std::nullopt : error("remove " + key);
}

std::optional<std::string> ItemStore::put_all(const std::map<std::string, std::string>& items) {
    if (!db_) return error("write");
    if (auto why = exec("BEGIN IMMEDIATE")) return why;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO items (key, value) VALUES (?1, ?2)", -1, &st,
                                 nullptr) == SQLITE_OK;
    std::optional<std::string> why;
    for (auto it = items.begin(); ok && it != items.end(); ++it) ok = bind_step(st, it->first, &it->second);
    if (!ok) why = error("write");
    sqlite3_finalize(st);
    if (ok) why = exec("COMMIT");
    if (why) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return why;
}

std::optional<std::string> plain_of_compact(std::string_view raw) {
    if (!raw.starts_with(kCompactMark)) return std::nullopt;
    std::string b64(raw.substr(kCompactMark.size()));
    gsize length = 0;
    guchar* packed = g_base64_decode(b64.c_str(), &length);
    if (!packed) return std::nullopt;
    GConverter* inflate = G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_RAW));
    std::string out;
    const guchar* in = packed;
    gsize left = length;
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        gsize read = 0, written = 0;
        GError* err = nullptr;
        auto result = g_converter_convert(inflate, in, left, buf, sizeof buf, G_CONVERTER_INPUT_AT_END, &read,
                                          &written, &err);
        in += read;
        left -= read;
        out.append(buf, written);
        if (result == G_CONVERTER_ERROR) {
            g_error_free(err);
            ok = false;
            break;
        }
        if (result == G_CONVERTER_FINISHED) break;
    }
    g_object_unref(inflate);
    g_free(packed);
    if (!ok || out.empty() || (out[0] != '{' && out[0] != '[') || !g_utf8_validate(out.data(), gssize(out.size()), nullptr))
        return std::nullopt;
    return out;
}

std::optional<std::string> write_fresh_store(const std::string& path,
                                             const std::map<std::string, std::string>& items, bool copy) {
    std::string tmp = path + ".new";
    for (const char* suffix : {"", "-wal", "-shm"}) g_unlink((tmp + suffix).c_str());
    std::optional<std::string> why;
    {
        ItemStore fresh;
        why = fresh.open(tmp, copy);
        if (!why) why = fresh.put_all(items);
        std::map<std::string, std::string> back;
        if (!why) why = fresh.read_all(back);
        if (!why && back != items) why = "the copy does not read back equal";
    }
    if (!why && !files::sync_file(tmp)) why = "cannot sync " + tmp + ": " + files::error_text(errno);
    if (!why) {
        for (const char* suffix : {"-wal", "-shm"}) g_unlink((path + suffix).c_str());
        if (::rename(tmp.c_str(), path.c_str()) != 0) why = "cannot name " + path + ": " + files::error_text(errno);
    }
    if (why) {
        for (const char* suffix : {"", "-wal", "-shm"}) g_unlink((tmp + suffix).c_str());
        return why;
    }
    char* dir = g_path_get_dirname(path.c_str());
    files::sync_dir(dir);
    g_free(dir);
    return std::nullopt;
}

}  // namespace zv::store
