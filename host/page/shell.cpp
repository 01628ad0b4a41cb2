#include "app.hpp"
#include "operations.hpp"
#include "policy.hpp"

namespace zv {

// Hands the address to the desktop's default handler; never through a shell
// command line, so nothing in the address can become a command.
bool open_external(GtkWindow* parent, const std::string& url, std::string& error) {
    if (auto problem = policy::external_url_problem(url)) {
        error = *problem;
        return false;
    }
    // What gtk_show_uri_on_window does, with a launch context of our own so
    // the bundle's variables stay out of the browser's environment.
    GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
    gdk_app_launch_context_set_timestamp(context, GDK_CURRENT_TIME);
    forget_bundle_environment(G_APP_LAUNCH_CONTEXT(context));
    GError* err = nullptr;
    bool ok = g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(context), &err);
    g_object_unref(context);
    if (!ok) {
        error = err ? err->message : "no application can open it";
        if (err) g_error_free(err);
        return false;
    }
    return true;
}

void op_shell_open(App& app, JSCValue* args, const ReplyPtr& reply) {
    auto url = string_field(args, "url");
    if (!url.present) return reply->error("shell.open", "url must be a string");
    if (!url.ok) return reply->error("shell.open", "url " + url.problem);
    // One address per user action: a page stuck in a loop must not start the
    // browser or the mail program over and over.
    gint64 now = g_get_monotonic_time();
    if (!policy::may_open_now(app.last_external_open_us, now))
        return reply->error("shell.open", "an address was opened less than a second ago");
    std::string error;
    if (!open_external(app.window, url.value, error)) return reply->error("shell.open", error);
    app.last_external_open_us = now;
    reply->null();
}

}  // namespace zv
