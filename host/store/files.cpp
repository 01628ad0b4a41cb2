#include "files.hpp"

#include <glib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::files {

std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    out += '/';
    out += name;
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::uint64_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> out;
    GDir* d = g_dir_open(dir.c_str(), 0, nullptr);
    if (!d) return out;
    while (const char* name = g_dir_read_name(d)) out.emplace_back(name);
    g_dir_close(d);
    return out;
}

namespace {
bool sync_path(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}
}  // namespace

bool sync_file(const std::string& path) { return sync_path(path, O_RDONLY); }
bool sync_dir(const std::string& dir) { return sync_path(dir, O_RDONLY | O_DIRECTORY); }

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

std::string error_text(int error) { return std::strerror(error); }

std::string now_text(const char* format) {
    GDateTime* now = g_date_time_new_now_local();
    char* s = g_date_time_format(now, format);
    std::string out = s ? s : "";
    g_free(s);
    g_date_time_unref(now);
    return out;
}

std::string local_time(std::int64_t seconds) {
    GDateTime* t = g_date_time_new_from_unix_local(seconds);
    if (!t) return "";
    char* s = g_date_time_format(t, "%Y-%m-%d %H:%M");
    std::string out = s ? s : "";
    g_free(s);
    g_date_time_unref(t);
    return out;
}

}  // namespace zv::files
