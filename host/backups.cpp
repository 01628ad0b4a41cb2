// The backups a person can reach: the list the page shows (backups.list) and
// the restore of one of them (backups.restore).
//
// The engine holds the store open while the program runs, and replacing the
// file under it would be undone (or torn) by its next commit. So a restore is
// only asked for while running: the host checks the chosen copy, leaves a
// request in the data folder and starts itself again; the start-up guard
// then carries the request out before the engine opens the store
// (apply_pending_restore), keeping the state it replaces as a backup of its
// own, and the page tells the user what happened.
#include "backup_rules.hpp"
#include "store.hpp"
#include "store_files.hpp"
#include "files.hpp"

#include "app.hpp"
#include "config.hpp"
#include "identity.hpp"
#include "operations.hpp"
#include "variant.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zv {
namespace {

using files::exists;
using files::join;
using files::sync_dir;

constexpr std::string_view kRequestFile = "restore-request";
// What came of a restore, kept until the page says it has told the user: a
// start killed before the page showed it tells it at the next start.
constexpr std::string_view kNoticeFile = "restore-notice";
// The journal of the page's writes (journal.cpp) describes the state before
// the restore; replayed over the restored copy it would undo the restore.
constexpr std::string_view kJournalFile = "storage-journal";
// How long a start waits for the engine of the run that asked for the
// restore to let go of the store.
constexpr int kReleaseWaitMs = 20000;

std::string backup_dir(const Config& config) { return join(config.data_dir, "backups"); }


std::vector<backups::Entry> list_backups(const std::string& dir) {
    std::vector<backups::Entry> out;
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return out;
    while (const char* name = g_dir_read_name(d)) {
        auto kind = backups::kind_of(name);
        struct stat st {};
        if (!kind || ::stat(join(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        out.push_back({name, *kind, std::uint64_t(st.st_size), std::int64_t(st.st_mtime)});
    }
    g_dir_close(d);
    return backups::newest_first(std::move(out));
}

// Whether a copy can be restored: SQLite's integrity check passes and the
// engine's table is there.
bool usable(const std::string& path, std::string& why) {
    auto check = store::check_store(path, false);
    if (check.state == store::State::Good) return true;
    why = check.state == store::State::Missing ? "it is not there" : "it does not pass the integrity check";
    return false;
}

// A consistent single-file copy, private to the user, synced before it gets
// its name (store_files.cpp).
bool copy_db(const std::string& from, const std::string& to, std::string& why) {
    auto error = store::copy_store(from, to);
    if (error) why = *error;
    return !error;
}

// Every connection to a store in write-ahead mode holds a read lock on one
// byte of its -shm file for as long as it is open (SQLite's "dead man
// switch", byte 128). The engine of the run that asked for the restore
// commits its last writes when that run ends and then lets go.
bool wait_until_released(const std::string& store) {
    std::string shm = store + "-shm";
    for (int waited = 0; waited <= kReleaseWaitMs; waited += 50) {
        int fd = ::open(shm.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return true;  // no -shm: nobody has the store open
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 128;
        probe.l_len = 1;
        bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        if (!held) return true;
        g_usleep(50 * 1000);
    }
    return false;
}

void drop_request(const std::string& path) {
    g_unlink(path.c_str());
    char* dir = g_path_get_dirname(path.c_str());
    sync_dir(dir);
    g_free(dir);
}

bool write_request(const std::string& path, const backups::Request& request) {
    std::string text = backups::request_text(request);
    return g_file_set_contents_full(path.c_str(), text.data(), gssize(text.size()),
                                    G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

// The notice as lines: kind, the kept state, the backup, when it was taken.
void keep_notice(const Config& config, const StoreNotice& n) {
    std::string text = n.kind + "\n" + n.damaged + "\n" + n.backup + "\n" + n.taken + "\n";
    std::string path = join(config.data_dir, kNoticeFile);
    g_file_set_contents_full(path.c_str(), text.data(), gssize(text.size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600,
                             nullptr);
}

std::optional<StoreNotice> kept_notice(const Config& config) {
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(join(config.data_dir, kNoticeFile).c_str(), &raw, &length, nullptr)) return std::nullopt;
    std::string text(raw, length);
    g_free(raw);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    if (lines.size() < 4 || (lines[0] != "userRestored" && lines[0] != "restoreFailed")) return std::nullopt;
    return StoreNotice{lines[0], lines[1], lines[2], lines[3], ""};
}

StoreNotice failed(const std::string& backup, const std::string& why);

// A restore that did not happen is told as one that did: kept, then the
// request dropped.
StoreNotice failed_and_dropped(const Config& config, const std::string& request_path, const std::string& backup,
                               const std::string& why) {
    StoreNotice n = failed(backup, why);
    keep_notice(config, n);
    drop_request(request_path);
    return n;
}

StoreNotice failed(const std::string& backup, const std::string& why) {
    std::fprintf(stderr, "%.*s: the backup %s was not restored: %s\n", int(kProductName.size()),
                 kProductName.data(), backup.c_str(), why.c_str());
    return StoreNotice{"restoreFailed", "", backup, "", ""};
}

gboolean close_for_restart(gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (app.save_dialog) gtk_dialog_response(GTK_DIALOG(app.save_dialog), GTK_RESPONSE_CANCEL);
    gtk_window_close(app.window);
    return G_SOURCE_REMOVE;
}

}  // namespace

// { } → the list as JSON text: the folder and every backup in it, newest first.
void op_backups_list(App& app, JSCValue*, const ReplyPtr& reply) {
    std::string dir = backup_dir(app.config);
    reply->string(backups::list_json(dir, list_backups(dir)));
}

// { name }: restores that backup at once, the program starting again on it.
// Refused, with nothing changed, for a name that is not a backup of the
// folder or a copy that does not pass the check.
void op_backups_restore(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "backups.restore";
    auto name = string_field(args, "name");
    if (!name.present || !name.ok) return reply->error(op, "name must be a string");
    std::string dir = backup_dir(app.config);
    bool listed = false;
    for (const auto& e : list_backups(dir)) listed = listed || e.name == name.value;
    if (!listed) return reply->error(op, "there is no backup of that name");
    std::string why;
    if (!usable(join(dir, name.value), why)) return reply->error(op, "the backup cannot be restored: " + why);
    if (!write_request(join(app.config.data_dir, kRequestFile), {name.value, ""}))
        return reply->error(op, "cannot write to " + app.config.data_dir);
    app.restart = true;
    reply->null();
    g_idle_add(close_for_restart, &app);
}

// { } → the name of a copy of the store (null when nothing is stored yet) as it is now, taken before an
// "Import everything" replaces or adds to it, so that the list offers the
// state before the import. The copies of earlier imports beyond the newest
// few go. Refused, and the page then imports nothing, when no copy can be
// made.
void op_backups_before_import(App& app, JSCValue*, const ReplyPtr& reply) {
    constexpr std::string_view op = "backups.beforeImport";
    std::string dir = backup_dir(app.config);
    if (auto problem = store::backups_problem(dir)) return reply->error(op, *problem);
    std::string name = backups::before_import_name(files::now_text("%Y-%m-%d-%H%M%S"));
    std::string store = store_file(app.config);
    // Nothing stored yet: there is nothing an import could take away.
    if (!exists(store)) return reply->null();
    if (auto error = store::copy_store_current(store, join(app.config.data_dir, kJournalFile), join(dir, name)))
        return reply->error(op, *error);
    std::vector<std::string> names;
    for (const auto& e : list_backups(dir)) names.push_back(e.name);
    for (const auto& old : backups::before_import_to_delete(names, backups::kBeforeRestoreKept))
        if (old != name) g_unlink(join(dir, old).c_str());
    sync_dir(dir);
    reply->string(name);
}

// { name, key } → the value that backup holds under the key, as stored, or
// null when it holds none; the page judges whether it can be read (a year
// the store holds unreadable is offered back from the newest copy that has
// it readable).
void op_backups_read(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "backups.read";
    auto name = string_field(args, "name");
    auto key = string_field(args, "key");
    if (!name.present || !name.ok || !key.present || !key.ok) return reply->error(op, "name and key must be strings");
    std::string dir = backup_dir(app.config);
    bool listed = false;
    for (const auto& e : list_backups(dir)) listed = listed || e.name == name.value;
    if (!listed) return reply->error(op, "there is no backup of that name");
    auto check = store::check_store(join(dir, name.value), true);
    if (check.state != store::State::Good) return reply->null();
    auto it = check.items.find(key.value);
    if (it == check.items.end()) return reply->null();
    reply->string(it->second);
}

namespace {
std::optional<StoreNotice> carry_out_restore(const Config& config);
}

std::optional<StoreNotice> apply_pending_restore(const Config& config) {
    // The notice is kept before the request goes (carry_out_restore drops
    // it last), so no kill between them loses it.
    if (!exists(join(config.data_dir, kRequestFile))) return kept_notice(config);
    auto notice = carry_out_restore(config);
    return notice;
}

// { } : the page has told the user what came of a restore.
void op_store_notice_shown(App& app, JSCValue*, const ReplyPtr& reply) {
    std::string path = join(app.config.data_dir, kNoticeFile);
    if (exists(path)) {
        g_unlink(path.c_str());
        sync_dir(app.config.data_dir);
    }
    reply->null();
}

namespace {
std::optional<StoreNotice> carry_out_restore(const Config& config) {
    std::string request_path = join(config.data_dir, kRequestFile);
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(request_path.c_str(), &raw, &length, nullptr)) return std::nullopt;
    auto request = backups::parse_request(std::string_view(raw, length));
    g_free(raw);
    if (!request) {
        drop_request(request_path);
        return std::nullopt;
    }
    std::string dir = backup_dir(config);
    std::string store = store_file(config);
    std::string chosen = join(dir, request->backup);
    std::string why;
    if (!exists(chosen) || !usable(chosen, why)) {
        return failed_and_dropped(config, request_path, request->backup, why.empty() ? "it is gone" : why);
    }
    if (!wait_until_released(store)) {
        return failed_and_dropped(config, request_path, request->backup, "the storage is still in use by another copy of the program");
    }

    // The state being replaced is kept first, as a backup the list offers.
    if (request->saved.empty() && exists(store)) {
        std::string saved = backups::before_restore_name(files::now_text("%Y-%m-%d-%H%M%S"));
        std::string saved_path = join(dir, saved);
        if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 || !copy_db(store, saved_path, why)) {
            // A store SQLite cannot copy is kept as it is, file by file.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                std::string from = store + suffix;
                if (exists(from) && ::rename(from.c_str(), (saved_path + suffix).c_str()) != 0) {
                    return failed_and_dropped(config, request_path, request->backup, "the current state cannot be kept: " +
                                                       std::string(std::strerror(errno)));
                }
            }
        }
        std::string journal = join(config.data_dir, kJournalFile);
        if (exists(journal)) ::rename(journal.c_str(), (saved_path + ".journal").c_str());
        sync_dir(dir);
        request->saved = saved;
        write_request(request_path, *request);
    }

    std::string incoming = store + ".restoring";
    // A copy kept before an earlier restore has beside it the journal of
    // that run: the writes its engine had not yet committed when it ended.
    std::string aside_journal = chosen + ".journal";
    auto copy_error = store::copy_store_current(chosen, exists(aside_journal) ? aside_journal : "", incoming);
    if (copy_error) why = *copy_error;
    if (copy_error) {
        // The store is as it was: its journal goes back beside it.
        std::string aside = join(dir, request->saved + ".journal");
        if (exists(aside)) ::rename(aside.c_str(), join(config.data_dir, kJournalFile).c_str());
        return failed_and_dropped(config, request_path, request->backup, why);
    }
    // The old log belongs to the old file: left beside the new one, SQLite
    // would apply it to it.
    g_unlink((store + "-wal").c_str());
    g_unlink((store + "-shm").c_str());
    g_unlink(join(config.data_dir, kJournalFile).c_str());
    if (::rename(incoming.c_str(), store.c_str()) != 0) {
        why = std::strerror(errno);
        g_unlink(incoming.c_str());
        return failed_and_dropped(config, request_path, request->backup, why);
    }
    sync_dir(store_dir(config));
    struct stat st {};
    std::string taken = ::stat(chosen.c_str(), &st) == 0 ? files::local_time(st.st_mtime) : "";
    StoreNotice notice{"userRestored", join(dir, request->saved), request->backup, taken, ""};
    keep_notice(config, notice);
    drop_request(request_path);

    for (const auto& old : backups::before_restore_to_delete(
             [&] {
                 std::vector<std::string> names;
                 for (const auto& e : list_backups(dir)) names.push_back(e.name);
                 return names;
             }(),
             backups::kBeforeRestoreKept)) {
        g_unlink(join(dir, old).c_str());
        g_unlink(join(dir, old + ".journal").c_str());
    }
    return notice;
}
}  // namespace

// The same process goes on as a fresh start: descriptors opened close-on-exec
// (the engine's sockets, GLib's, any lock held for the program's life) are
// let go here, so the new start finds the data folder free; its guard waits
// for the old engine's helpers to let go of the store.
void restart_program(char** argv) {
    if (!kVariant.restart_in_place()) return;
    ::execv("/proc/self/exe", argv);
    fail_start(std::string(kProductName) + ": could not start again after restoring a backup (" +
               std::strerror(errno) + "). Start the program again: the backup is restored then.");
}

}  // namespace zv
