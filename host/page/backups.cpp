// The backups a person can reach: the list the page shows (backups.list) and
// the restore of one of them (backups.restore), done while the program runs:
// the host checks the copy, keeps the state it replaces as a backup of its
// own, closes its store, puts the copy in its place, opens it again and
// loads the page anew on it.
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
    // Writes of the page that still come from the state before are refused.
    ++app.store_epoch;
    reply->null();
    g_idle_add(reload_page, &app);
}

}  // namespace zv
