// The two ways the page puts a file on disk: a download it starts (the CSV
// fallback) lands in the download folder under its suggested name, never
// replacing a file that is already there; fs.writeTextFile writes at the path
// the save dialog just returned (over a file there: the dialog asked the
// user) or inside the download folder, where it never replaces a file and
// takes a free name "name (1).csv" instead, and answers with the path.
#include "app.hpp"
#include "operations.hpp"
#include "policy.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace zv {
namespace {

bool taken(const std::string& p);

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto& app = *static_cast<App*>(data);
    const std::string& dir = app.config.download_dir;
    g_mkdir_with_parents(dir.c_str(), 0755);
    std::string path = policy::unique_path(dir, policy::safe_file_name(suggested ? suggested : ""), taken);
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

bool taken(const std::string& p) {
    return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) || g_file_test(p.c_str(), G_FILE_TEST_IS_SYMLINK);
}

// Moves the finished temporary file to `path` or, when a file is there, to the
// first free "stem (n).ext" beside it, never over a file: a name taken between
// the look and the move (another program saving) only moves on to the next.
std::optional<std::string> place_beside(const std::string& tmp, const std::string& path, int& error) {
    auto slash = path.rfind('/');
    std::string dir = path.substr(0, slash + 1), name = path.substr(slash + 1);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = policy::unique_path(dir, name, taken);
        if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the flag: a hard link is made only where
            // no name is.
            if (::link(tmp.c_str(), candidate.c_str()) == 0) {
                ::unlink(tmp.c_str());
                return candidate;
            }
        }
        if (errno != EEXIST) break;
    }
    error = errno;
    return std::nullopt;
}

// Written to a temporary file beside the target and moved into place, so a
// crash or a full disk never leaves half a file. The temporary name is short:
// one made from the target's name would not fit beside a 255-byte name.
// `replace` lets the file take the place of one that is there (the user
// confirmed it in the save dialog); otherwise it takes a free name. Returns
// the path written.
std::optional<std::string> write_whole(const std::string& path, const std::string& text, bool replace,
                                       std::string& reason) {
    std::string dir = path.substr(0, path.rfind('/') + 1);
    std::string tmp = dir + ".zv-XXXXXX";
    int fd = g_mkstemp_full(tmp.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::string("cannot create a file in the folder: ") + g_strerror(errno);
        return std::nullopt;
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
    std::optional<std::string> written;
    if (ok && replace) {
        if (::rename(tmp.c_str(), path.c_str()) == 0) written = path;
        else saved = errno;
    } else if (ok) {
        written = place_beside(tmp, path, saved);
    }
    if (!written) {
        ::unlink(tmp.c_str());
        reason = std::string("the file could not be written whole: ") + g_strerror(saved);
    }
    return written;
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
    auto written = write_whole(target.path, text.value, target.via_dialog, reason);
    if (!written) return reply->error(op, reason);
    // The dialog's answer grants one write.
    if (target.via_dialog) app.dialog_path.reset();
    reply->string(*written);
}

}  // namespace zv
