// What keeps the page to itself and keeps the window useful: no load ever
// leaves the machine, and a page process that dies is replaced once, with a
// word to the user, instead of leaving a blank grey window.
#include "app.hpp"
#include "policy.hpp"
#include "scheme.hpp"

namespace zv {
namespace {

// Every web and socket address, whatever starts the load. The page's
// Content-Security-Policy says the same; this holds even where a policy
// would not apply (a load started before the page's header is read).
constexpr char kBlockNetwork[] =
    R"([{"trigger":{"url-filter":"^(https?|wss?):"},"action":{"type":"block"}}])";

void on_filter_saved(GObject* source, GAsyncResult* result, gpointer data) {
    auto* content = static_cast<WebKitUserContentManager*>(data);
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    if (filter) {
        webkit_user_content_manager_add_filter(content, filter);
        webkit_user_content_filter_unref(filter);
    } else {
        g_warning("the network block could not be set up: %s", error ? error->message : "?");
        if (error) g_error_free(error);
    }
    g_object_unref(content);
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

void install_network_block(App& app, WebKitUserContentManager* content) {
    std::string dir = app.config.cache_dir + "/content-filters";
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir.c_str());
    GBytes* rules = g_bytes_new_static(kBlockNetwork, sizeof kBlockNetwork - 1);
    webkit_user_content_filter_store_save(store, "block-network", rules, nullptr, on_filter_saved,
                                          g_object_ref(content));
    g_bytes_unref(rules);
    g_object_unref(store);
}

void install_crash_recovery(App& app) {
    g_signal_connect(app.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &app);
}

}  // namespace zv
