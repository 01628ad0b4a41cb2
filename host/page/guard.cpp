// What keeps the page to itself and keeps the window useful: no load ever
// leaves the machine, and a page process that dies is replaced once, with a
// word to the user, instead of leaving a blank grey window.
#include "app.hpp"
#include "identity.hpp"
#include "policy.hpp"
#include "scheme.hpp"

namespace zv {
namespace {

// The compiled filter is kept in the cache folder under an identifier made
// from the rules: a start loads it as it is, and a program with other rules
// compiles its own instead of loading an old one.
struct FilterLoad {
    App* app = nullptr;
    WebKitUserContentManager* content = nullptr;
    void (*then)(App&) = nullptr;
    WebKitUserContentFilterStore* store = nullptr;
    std::string dir, id;
};

void on_stale_removed(GObject* source, GAsyncResult* result, gpointer) {
    webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result,
                                                   nullptr);
}

// Filters of earlier rule sets are of no further use.
void on_identifiers(GObject* source, GAsyncResult* result, gpointer data) {
    auto* keep = static_cast<char*>(data);
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    if (char** ids = webkit_user_content_filter_store_fetch_identifiers_finish(store, result)) {
        for (char** id = ids; *id; ++id)
            if (g_strcmp0(*id, keep) != 0)
                webkit_user_content_filter_store_remove(store, *id, nullptr, on_stale_removed, nullptr);
        g_strfreev(ids);
    }
    g_free(keep);
}

// A page without its block is not a state to run in: the rules are ours, so
// a filter that does not compile is a fault to fix, not one to live with.
void finish(FilterLoad* load, WebKitUserContentFilter* filter, const std::string& error) {
    if (!filter)
        fail_start(std::string(kProductName) + ": the network block could not be made in " + load->dir +
                   " (" + error + "). The folder holds only a cache: remove it and start the program again.");
    webkit_user_content_manager_add_filter(load->content, filter);
    webkit_user_content_filter_unref(filter);
    App& app = *load->app;
    auto then = load->then;
    g_object_unref(load->content);
    g_object_unref(load->store);
    delete load;
    then(app);
}

void on_filter_saved(GObject* source, GAsyncResult* result, gpointer data) {
    auto* load = static_cast<FilterLoad*>(data);
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    if (filter)
        webkit_user_content_filter_store_fetch_identifiers(load->store, nullptr, on_identifiers,
                                                           g_strdup(load->id.c_str()));
    finish(load, filter, message);
}

// Not there yet (the first start, new rules, a cleared cache) or unreadable:
// compiled again, which also replaces a damaged file.
void on_filter_loaded(GObject* source, GAsyncResult* result, gpointer data) {
    auto* load = static_cast<FilterLoad*>(data);
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_load_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
    if (filter) return finish(load, filter, {});
    GBytes* rules = g_bytes_new_static(policy::kNetworkBlockRules.data(), policy::kNetworkBlockRules.size());
    webkit_user_content_filter_store_save(load->store, load->id.c_str(), rules, nullptr, on_filter_saved, load);
    g_bytes_unref(rules);
}

gboolean show_crash_message(gpointer data) {
    auto& app = *static_cast<App*>(data);
    GtkWidget* box = gtk_message_dialog_new(
        app.window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
        "Zorvanta stopped working / Zorvanta přestala pracovat");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(box), "%s",
        "The page of the program stopped several times in a short time, so it is not started "
        "again. Your data stays as it was last saved. Start the program again later.\n\n"
        "Stránka programu se během krátké doby několikrát zastavila, proto se znovu nespouští. "
        "Data zůstávají tak, jak byla naposledy uložena. Spusťte program později znovu.");
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    gtk_window_close(app.window);
    return G_SOURCE_REMOVE;
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
    auto& app = *static_cast<App*>(data);
    // Ended on purpose when the window closes: nothing to recover.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
    app.crashes.push_back(g_get_monotonic_time());
    if (policy::should_reload_after_crash(app.crashes)) {
        // The page reads the mark and tells the user in their language.
        std::string uri = entry_uri() + "?recovered";
        webkit_web_view_load_uri(view, uri.c_str());
    } else {
        g_idle_add(show_crash_message, &app);
    }
    return TRUE;
}

}  // namespace

void install_network_block(App& app, WebKitUserContentManager* content, void (*then)(App&)) {
    auto* load = new FilterLoad;
    load->app = &app;
    load->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
    load->then = then;
    load->dir = app.config.cache_dir + "/content-filters";
    load->id = policy::network_block_id(policy::kNetworkBlockRules);
    load->store = webkit_user_content_filter_store_new(load->dir.c_str());
    webkit_user_content_filter_store_load(load->store, load->id.c_str(), nullptr, on_filter_loaded, load);
}

void install_crash_recovery(App& app) {
    g_signal_connect(app.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &app);
}

}  // namespace zv
