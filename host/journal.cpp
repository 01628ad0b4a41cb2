// The journal's place in the running program. The engine commits a write to
// its store about half a second late, in a helper process that a logout
// ends together with the host; the journal (journal_file.cpp) has the write
// on disk before the page's promise settles, and the next start puts back
// what the store missed.
#include "store.hpp"

#include "app.hpp"
#include "operations.hpp"

#include <glib-unix.h>

#include <csignal>

namespace zv {
namespace {

// How long a quit signal waits for journal requests already on their way.
constexpr guint kQuitGraceMs = 250;

// Only the first document gets the entries: a later reload would otherwise
// put old values back over the page's newer ones.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    App& app = *static_cast<App*>(data);
    if (app.store_script) {
        webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                                  app.store_script);
        webkit_user_script_unref(app.store_script);
        app.store_script = nullptr;
    }
    if (app.journal) app.journal->first_load_done();
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
}

gboolean quit_now(gpointer) {
    g_application_quit(g_application_get_default());
    return G_SOURCE_REMOVE;
}

// A logout ends every process of the program at once. The signal is handled
// from the main loop, so a journal write in progress finishes first; the
// short grace lets requests the page sent just before still be written.
gboolean on_quit_signal(gpointer data) {
    App& app = *static_cast<App*>(data);
    if (!app.quitting) g_timeout_add(kQuitGraceMs, quit_now, nullptr);
    app.quitting = true;
    return G_SOURCE_CONTINUE;
}

// A fingerprint as value_hash makes them; anything else is not one.
bool is_fingerprint(const std::string& s) {
    if (s == store::value_hash(std::nullopt)) return true;
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

void install_store_scripts(App& app, WebKitUserContentManager* content) {
    g_unix_signal_add(SIGTERM, on_quit_signal, &app);
    g_unix_signal_add(SIGHUP, on_quit_signal, &app);
    g_unix_signal_add(SIGINT, on_quit_signal, &app);
    if (!app.journal) return;
    std::string script = app.journal->first_load_script(app.store_notice);
    if (script.empty()) return;
    app.store_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, app.store_script);
    g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), &app);
}

// { key, text, prev }: the page stored `text` under `key`; without text it
// removed the key. `prev`, when given, is the fingerprint of the value the
// page replaced. Answers only when the record is on disk, and fails when
// either the journal or the store itself cannot keep the change.
void op_store_journal(App& app, JSCValue* args, const ReplyPtr& reply) {
    auto key = string_field(args, "key");
    if (!key.present || !key.ok) return reply->error("store.journal", "key must be a string");
    auto text = string_field(args, "text");
    if (text.present && !text.ok) return reply->error("store.journal", "text must be a string");
    auto prev = string_field(args, "prev");
    if (prev.present && (!prev.ok || !is_fingerprint(prev.value)))
        return reply->error("store.journal", "prev must be a value fingerprint");
    if (!app.journal) return reply->error("store.journal", "the journal is not open");

    std::optional<std::string> value;
    if (text.present) value = text.value;
    std::optional<std::string> page_prev;
    if (prev.present) page_prev = prev.value;
    if (auto problem = app.journal->write(key.value, value, page_prev))
        return reply->error("store.journal", *problem);
    reply->null();
}

}  // namespace zv
