// The two ways the page puts a file on disk: a download it starts (the CSV
// fallback) lands in the download folder under its suggested name, never
// replacing a file that is already there; fs.writeTextFile writes inside the
// download folder or at the path the save dialog just returned.
#include "app.hpp"
#include "operations.hpp"
#include "policy.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

// Written to a temporary file beside the target and renamed over it, so a
// crash or a full disk never leaves half a file. The temporary name is short:
// one made from the target's name would not fit beside a 255-byte name.
bool write_whole(const std::string& path, const std::string& text, std::string& reason) {
    std::string dir = path.substr(0, path.rfind('/') + 1);
    std::string tmp = dir + ".zv-XXXXXX";
    int fd = g_mkstemp_full(tmp.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::string("cannot create a file in the folder: ") + g_strerror(errno);
        return false;
    }
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    int saved = errno;
    if (ok && ::fsync(fd) != 0) ok = false, saved = errno;
    if (::close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        reason = std::string("the file could not be written whole: ") + g_strerror(saved);
    }
    return ok;
}

}  // namespace

void install_downloads(App& app) {
    g_signal_connect(app.context, "download-started", G_CALLBACK(on_download_started), &app);
}

void op_write_text_file(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "fs.writeTextFile";
    auto path = string_field(args, "path");
    if (!path.present) return reply->error(op, "path must be a string");
    if (!path.ok) return reply->error(op, "path " + path.problem);
    auto text = string_field(args, "text");
    if (!text.present) return reply->error(op, "text must be a string");
    if (!text.ok) return reply->error(op, "text " + text.problem);
    if (text.value.size() > policy::kMaxTextFileBytes) return reply->error(op, "text is too large");

    std::optional<std::string_view> chosen;
    if (app.dialog_path) chosen = *app.dialog_path;
    auto target = policy::check_write_path(path.value, app.config.download_dir, chosen);
    if (!target.ok) return reply->error(op, target.reason);

    std::string reason;
    if (!write_whole(target.path, text.value, reason)) return reply->error(op, reason);
    // The dialog's answer grants one write.
    if (target.via_dialog) app.dialog_path.reset();
    reply->null();
}

}  // namespace zv
