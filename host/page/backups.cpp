// The backups a person can reach: the list the page shows (backups.list),
// the restore of one of them (backups.restore), done while the program runs:
// the host checks the copy, keeps the state it replaces as a backup of its
// own, closes its store, puts the copy in its place, opens it again and
// loads the page anew on it; the copy taken before an import
// (backups.beforeImport) and one value read from a backup (backups.read).
#include "backup_rules.hpp"
#include "store.hpp"
#include "store_files.hpp"
#include "files.hpp"

#include "app.hpp"
#include "config.hpp"
#include "identity.hpp"
#include "operations.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <vector>

namespace zv {
namespace {

using files::join;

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

// After the answer has reached the page: the page is loaded anew on the
// restored store (an open save dialog answered as cancelled first).
gboolean reload_page(gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (app.save_dialog) gtk_dialog_response(GTK_DIALOG(app.save_dialog), GTK_RESPONSE_CANCEL);
    if (app.view) webkit_web_view_reload(app.view);
    return G_SOURCE_REMOVE;
}

}  // namespace

// { } → the list as JSON text: the folder and every backup in it, newest first.
void op_backups_list(App& app, JSCValue*, const ReplyPtr& reply) {
    std::string dir = backup_dir(app.config);
    reply->string(backups::list_json(dir, list_backups(dir)));
}

// { name }: restores that backup at once; the page then loads anew on it and
// tells what happened. Refused, with nothing changed, for a name that is not
// a backup of the folder or a copy that does not pass the check.
void op_backups_restore(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "backups.restore";
    auto name = string_field(args, "name");
    if (!name.present || !name.ok) return reply->error(op, "name must be a string");
    std::string dir = backup_dir(app.config);
    bool listed = false;
    for (const auto& e : list_backups(dir)) listed = listed || e.name == name.value;
    if (!listed) return reply->error(op, "there is no backup of that name");
    if (!app.items || !app.items->is_open()) return reply->error(op, "the store is not open");

    std::string chosen = join(dir, name.value);
    std::string saved = backups::before_restore_name(files::now_text("%Y-%m-%d-%H%M%S"));
    if (auto why = store::restore_backup(*app.items, chosen, join(dir, saved))) {
        std::fprintf(stderr, "%.*s: the backup %s was not restored: %s\n", int(kProductName.size()),
                     kProductName.data(), name.value.c_str(), why->c_str());
        return reply->error(op, "the backup cannot be restored: " + *why);
    }
    for (const auto& old : backups::before_restore_to_delete(
             [&] {
                 std::vector<std::string> names;
                 for (const auto& e : list_backups(dir)) names.push_back(e.name);
                 return names;
             }(),
             backups::kBeforeRestoreKept))
        g_unlink(join(dir, old).c_str());
    files::sync_dir(dir);

    struct stat st {};
    std::string taken = ::stat(chosen.c_str(), &st) == 0 ? files::local_time(st.st_mtime) : "";
    app.store_notice = StoreNotice{"userRestored", join(dir, saved), name.value, taken, ""};
    // Kept on disk too until the page says it told the user, so a program
    // killed before then tells it at its next start.
    store::keep_notice(app.config.data_dir, *app.store_notice);
    // Writes of the page that still come from the state before are refused.
    ++app.store_epoch;
    reply->null();
    g_idle_add(reload_page, &app);
}

// { } → the name of an online copy of the store as it is now (null when
// nothing is stored yet), taken before an "Import everything" replaces or
// adds to it, so that the list offers the state before the import. Every
// write the page was told is kept is committed, so the copy holds it. The
// copies of earlier imports beyond the newest few go. Refused, and the page
// then imports nothing, when no copy can be made.
void op_backups_before_import(App& app, JSCValue*, const ReplyPtr& reply) {
    constexpr std::string_view op = "backups.beforeImport";
    if (!app.items || !app.items->is_open()) return reply->error(op, "the store is not open");
    std::map<std::string, std::size_t> sizes;
    if (auto why = app.items->sizes(sizes)) return reply->error(op, *why);
    if (sizes.empty()) return reply->null();
    std::string dir = backup_dir(app.config);
    if (auto problem = store::backups_problem(dir)) return reply->error(op, *problem);
    std::string name = backups::before_import_name(files::now_text("%Y-%m-%d-%H%M%S"));
    if (auto error = store::copy_store(app.items->path(), join(dir, name))) return reply->error(op, *error);
    std::vector<std::string> names;
    for (const auto& e : list_backups(dir)) names.push_back(e.name);
    for (const auto& old : backups::before_import_to_delete(names, backups::kBeforeRestoreKept))
        if (old != name) g_unlink(join(dir, old).c_str());
    files::sync_dir(dir);
    reply->string(name);
}

// { name, key } → the value that backup holds under the key, as text, or
// null when it holds none or cannot be read; the page judges whether the
// value reads (a year the store holds unreadable is offered back from the
// newest copy that has it readable).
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

// { } : the page has told the user what came of a restore.
void op_store_notice_shown(App& app, JSCValue*, const ReplyPtr& reply) {
    store::forget_notice(app.config.data_dir);
    reply->null();
}

}  // namespace zv
