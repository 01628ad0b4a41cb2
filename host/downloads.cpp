// The two ways the page puts a file on disk: a download it starts (the CSV
// fallback) lands in the download folder under its suggested name, never
// replacing a file that is already there; fs.writeTextFile writes inside the
// download folder or at the path the save dialog just returned.
#include "app.hpp"
#include "operations.hpp"
#include "policy.hpp"

#include <glib/gstdio.h>

namespace zv {
namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto& app = *static_cast<App*>(data);
    const std::string& dir = app.config.download_dir;
    g_mkdir_with_parents(dir.c_str(), 0755);
    std::string path = policy::unique_path(dir, policy::safe_file_name(suggested ? suggested : ""),
                                           [](const std::string& p) {
                                               return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) ||
                                                      g_file_test(p.c_str(), G_FILE_TEST_IS_SYMLINK);
                                           });
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

void install_downloads(App& app) {
    g_signal_connect(app.context, "download-started", G_CALLBACK(on_download_started), &app);
}

void op_write_text_file(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "fs.writeTextFile";
    auto path = string_field(args, "path");
    if (!path.present || !path.ok) return reply->error(op, "path must be a string");
    auto text = string_field(args, "text");
    if (!text.present || !text.ok) return reply->error(op, "text must be a string");

    std::optional<std::string_view> chosen;
    if (app.dialog_path) chosen = *app.dialog_path;
    auto target = policy::check_write_path(path.value, app.config.download_dir, chosen);
    if (!target.ok) return reply->error(op, target.reason);

    // Written to a temporary file beside it and renamed over it, so a crash
    // or a full disk never leaves half a file.
    GError* error = nullptr;
    if (!g_file_set_contents_full(target.path.c_str(), text.value.data(), gssize(text.value.size()),
                                  GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT |
                                                        G_FILE_SET_CONTENTS_DURABLE),
                                  0666, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        return reply->error(op, reason);
    }
    // The dialog's answer grants one write.
    if (target.via_dialog) app.dialog_path.reset();
    reply->null();
}

}  // namespace zv
