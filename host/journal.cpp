// The host's journal of the page's storage writes. The engine commits a write
// to its store about half a second late, in a helper process that a logout
// ends together with the host; the journal has the write on disk before the
// page's promise settles, and the next start puts back what the store missed.
#include "store.hpp"

#include "app.hpp"
#include "config.hpp"
#include "operations.hpp"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zv {
namespace {

// How long a quit signal waits for journal requests already on their way.
constexpr guint kQuitGraceMs = 250;
// Every save writes a whole document, so a long session grows the journal;
// past this size it is folded to one record per key.
constexpr off_t kCompactAt = 8 << 20;

struct Journal {
    std::string path;
    std::string data_dir;
    std::string store_dir;
    std::string store_file;
    int fd = -1;
    off_t size = 0;
    // Fingerprint of the value each key holds now, as far as the host knows:
    // what the next record of that key replaces.
    std::map<std::string, std::string> known;
    std::vector<store::Replay> replay;
    std::optional<StoreNotice> notice;
    WebKitUserContentManager* content = nullptr;
    WebKitUserScript* script = nullptr;
    gulong load_handler = 0;
};

Journal g;

bool sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The journal after a start, written whole under a temporary name and then
// named, so a crash leaves either the old or the new one.
bool rewrite(const std::vector<store::Record>& records) {
    if (records.empty()) {
        if (g_unlink(g.path.c_str()) != 0 && errno != ENOENT) return false;
        sync_dir(g.data_dir);
        return true;
    }
    std::string tmp = g.path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string bytes;
    for (const auto& r : records) bytes += store::encode_record(r);
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(tmp.c_str(), g.path.c_str()) == 0;
    if (!ok) g_unlink(tmp.c_str());
    else sync_dir(g.data_dir);
    return ok;
}

// Folds the journal while running; on any failure the long one stays, which
// is only bigger, not wrong.
void compact_if_large() {
    if (g.size < kCompactAt) return;
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(g.path.c_str(), &raw, &length, nullptr)) return;
    auto records = store::compact(store::decode_journal(std::string_view(raw, length)));
    g_free(raw);
    if (!rewrite(records)) return;
    ::close(g.fd);
    g.fd = -1;  // reopened on the new file at the next write
}

std::optional<std::string> append(const std::string& bytes) {
    if (g.fd < 0) {
        bool created = ::access(g.path.c_str(), F_OK) != 0;
        g.fd = ::open(g.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (g.fd < 0) return "cannot open the journal " + g.path + ": " + std::strerror(errno);
        struct stat st {};
        g.size = ::fstat(g.fd, &st) == 0 ? st.st_size : 0;
        if (created) sync_dir(g.data_dir);
    }
    if (write_all(g.fd, bytes) && ::fdatasync(g.fd) == 0) {
        g.size += off_t(bytes.size());
        compact_if_large();
        return std::nullopt;
    }
    std::string why = std::strerror(errno);
    // A record cut short would hide every later one from the next start.
    if (::ftruncate(g.fd, g.size) != 0) {
        ::close(g.fd);
        g.fd = -1;
    }
    return "cannot write the journal " + g.path + ": " + why;
}

const std::string& existing_store_dir() {
    return ::access(g.store_dir.c_str(), F_OK) == 0 ? g.store_dir : g.data_dir;
}

// The first part of the store the engine could not write to, if any.
std::optional<std::string> unwritable_part() {
    for (const std::string& path :
         {existing_store_dir(), g.store_file, g.store_file + "-wal", g.store_file + "-shm"}) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        if (::access(path.c_str(), W_OK) != 0) return path;
    }
    return std::nullopt;
}

// A store the engine accepts writes for but cannot keep them in.
std::optional<std::string> store_problem(std::size_t text_bytes) {
    const std::string& dir = existing_store_dir();
    if (auto path = unwritable_part()) return "the storage " + *path + " is read-only";
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) == 0) {
        std::uint64_t free_bytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
        if (!store::room_for_write(free_bytes, text_bytes))
            return "the disk holding " + dir + " is full: " + store::human_bytes(free_bytes) + " free";
    }
    return std::nullopt;
}

std::string replay_script() {
    std::string s = "(() => {\n  'use strict';\n  const entries = [\n";
    for (const auto& r : g.replay) {
        s += "    [" + store::js_string(r.key) + ", " +
             (r.value ? store::js_string(*r.value) : std::string("null")) + "],\n";
    }
    s += "  ];\n"
         "  try {\n"
         "    for (const [k, v] of entries) {\n"
         "      if (v === null) localStorage.removeItem(k); else localStorage.setItem(k, v);\n"
         "    }\n"
         "  } catch (e) { /* kept in the journal: the next start tries again */ }\n";
    if (g.notice) {
        s += "  Object.defineProperty(window, '__zorvantaStoreNotice', { value: Object.freeze({ kind: " +
             store::js_string(g.notice->kind) + ", damaged: " + store::js_string(g.notice->damaged) +
             ", backup: " + store::js_string(g.notice->backup) + ", taken: " +
             store::js_string(g.notice->taken) + " }) });\n";
    }
    s += "})();\n";
    return s;
}

// Only the first document gets the entries: a later reload would otherwise
// put old values back over the page's newer ones.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (g.script) {
        webkit_user_content_manager_remove_script(g.content, g.script);
        webkit_user_script_unref(g.script);
        g.script = nullptr;
    }
    g_signal_handler_disconnect(view, g.load_handler);
    g.load_handler = 0;
}

gboolean quit_now(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// A logout ends every process of the program at once. The signal is handled
// from the main loop, so a journal write in progress finishes first; the
// short grace lets requests the page sent just before still be written.
gboolean on_quit_signal(gpointer) {
    static bool quitting = false;
    if (!quitting) g_timeout_add(kQuitGraceMs, quit_now, nullptr);
    quitting = true;
    return G_SOURCE_CONTINUE;
}

}  // namespace

void begin_journal(const Config& config, const std::optional<std::map<std::string, std::string>>& store,
                   bool store_restored, std::optional<StoreNotice> notice) {
    g.data_dir = config.data_dir;
    g.path = config.data_dir + "/storage-journal";
    g.store_dir = store_dir(config);
    g.store_file = store_file(config);
    g.notice = std::move(notice);
    // Said at start, not only at the first save the user makes.
    if (!g.notice)
        if (auto path = unwritable_part()) g.notice = StoreNotice{"readonly", *path, "", ""};
    g_unlink((g.path + ".tmp").c_str());

    gchar* raw = nullptr;
    gsize length = 0;
    std::vector<store::Record> records;
    if (g_file_get_contents(g.path.c_str(), &raw, &length, nullptr)) {
        records = store::decode_journal(std::string_view(raw, length));
        g_free(raw);
    }
    if (!store) {
        // Nothing is known of the store: the journal stays as it is and the
        // chain goes on from its last records.
        for (const auto& r : records) g.known[r.key] = store::value_hash(r.value);
        return;
    }
    for (const auto& [key, value] : *store) g.known[key] = store::value_hash(value);
    if (records.empty()) return;
    store::Reconciled done = store::reconcile(records, *store, store_restored);
    // Without the rewrite the old journal stays; replaying it again is safe.
    rewrite(done.keep);
    for (const auto& r : done.replay) g.known[r.key] = store::value_hash(r.value);
    g.replay = std::move(done.replay);
}

void install_store_scripts(App& app, WebKitUserContentManager* content) {
    g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
    g_unix_signal_add(SIGHUP, on_quit_signal, nullptr);
    g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
    if (g.replay.empty() && !g.notice) return;
    g.content = content;
    g.script = webkit_user_script_new(replay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, g.script);
    g.load_handler = g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

// { key, text }: the page stored `text` under `key`; without text it removed
// the key. Answers only when the record is on disk, and fails when either
// the journal or the store itself cannot keep the change.
void op_store_journal(App&, JSCValue* args, const ReplyPtr& reply) {
    auto key = string_field(args, "key");
    if (!key.present || !key.ok) return reply->error("store.journal", "key must be a string");
    auto text = string_field(args, "text");
    if (text.present && !text.ok) return reply->error("store.journal", "text must be a string");

    store::Record record{key.value, std::nullopt, {}};
    if (text.present) record.value = text.value;
    auto prev = g.known.find(key.value);
    record.prev = prev != g.known.end() ? prev->second : store::value_hash(std::nullopt);
    // The page's store holds the new value whether or not the record is
    // written, so the chain follows it either way.
    g.known[key.value] = store::value_hash(record.value);

    auto problem = append(store::encode_record(record));
    if (!problem) problem = store_problem(text.value.size());
    if (problem) return reply->error("store.journal", *problem);
    reply->null();
}

}  // namespace zv
