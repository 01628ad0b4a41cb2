// A download the page starts (the CSV fallback) lands in the download folder
// under its suggested name, never replacing a file that is already there.
#include "app.hpp"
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

}  // namespace zv
