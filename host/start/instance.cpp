// One program per data folder. Two programs on one store would each write
// the same storage file, and the last writer would win without a word. GTK's own uniqueness does the main work: the application id is
// registered on the session bus, and a second start on the same folder only
// asks the first to show its window and ends. An advisory lock on a file in
// the data folder, held for the program's life, keeps the rule where there is
// no session bus, where the two starts see different buses, or where they
// race; a second start that finds the lock held asks its holder by a signal
// to show its window. The kernel drops the lock of a process that ends in any
// way, so a program that was killed leaves no lock behind.
#include "app.hpp"
#include "config.hpp"
#include "identity.hpp"
#include "launch.hpp"
#include "store.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <glib-unix.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zv {
namespace {

struct Instance {
    App* app = nullptr;
    int lock_fd = -1;
    bool handed_over = false;  // another program holds the folder
    bool started = false;      // the store is open: the window may be made
};

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The account's own default data folder, from the password database rather
// than $HOME, so a changed HOME (as the tests use) counts as another folder.
std::string own_default_data_dir() {
    const passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_dir || !*pw->pw_dir) return {};
    return resolved(std::string(pw->pw_dir) + "/.local/share/" + std::string(kAppId));
}

// Raised the way window managers accept from a program that has no user
// event at hand: with the display server's current time.
void present(App& app) {
    if (!app.window || !gtk_widget_get_visible(GTK_WIDGET(app.window))) return;
    guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(app.window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) time = gdk_x11_get_server_time(gdk_window);
#endif
    gtk_window_present_with_time(app.window, time);
}

gboolean on_present_signal(gpointer data) {
    present(*static_cast<Instance*>(data)->app);
    return G_SOURCE_CONTINUE;
}

bool same_program(long pid) {
    struct stat self {}, other {};
    std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    return stat("/proc/self/exe", &self) == 0 && stat(exe.c_str(), &other) == 0 &&
           self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

std::string read_lock(int fd) {
    char buf[64];
    ssize_t n = pread(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Asks the holder to show its window. It writes its id just after taking the
// lock, so a start that comes in between waits a moment for it; the id is
// only signalled when it is this same program, never a process that took
// over a number left behind.
void hand_over_to_holder(int fd) {
    for (int i = 0; i < 40; ++i) {
        long pid = launch::lock_holder(read_lock(fd));
        if (pid > 0 && pid != long(getpid()) && same_program(pid)) {
            kill(pid_t(pid), SIGUSR2);
            return;
        }
        g_usleep(50 * 1000);
    }
}

// Whether a process other than this one has one of `paths` open.
bool open_elsewhere(const std::string& store) {
    const std::string self = std::to_string(getpid());
    const std::string wal = store + "-wal";
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || self == e->d_name) continue;
        std::string fds = std::string("/proc/") + e->d_name + "/fd";
        DIR* dir = opendir(fds.c_str());
        if (!dir) continue;  // another user's, or gone
        while (dirent* f = readdir(dir)) {
            char target[PATH_MAX];
            std::string link = fds + "/" + f->d_name;
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            if (store == target || wal == target) {
                found = true;
                break;
            }
        }
        closedir(dir);
        if (found) break;
    }
    closedir(proc);
    return found;
}

// The lock's last holder ended without closing (a kill, a crash, a power
// cut): its engine may still be writing its last values into the store. They
// are the user's, so the new start lets it finish before it opens the store.
void wait_for_earlier_engine(const Config& config) {
    std::string store = engine_store_file(config);
    for (int i = 0; i < 100 && open_elsewhere(store); ++i) g_usleep(50 * 1000);
}

// True when this start may go on with the data folder; false when another
// program holds it and was asked to show its window.
bool take_folder(Instance& in) {
    const Config& config = in.app->config;
    std::string path = launch::instance_lock_path(config.data_dir);
    // A lock that cannot be taken guards nothing: without a session bus a
    // second program would then work on the same store beside this one and
    // one of them would lose what it saved. Only a lock held by a running
    // program of ours lets a start go on (by handing over); any other
    // failure refuses the start as an unwritable store does.
    auto refuse = [&](int error) {
        fail_start(std::string(kProductName) + ": the lock file " + path + " cannot be used (" +
                   std::strerror(error) + ").\n\nIt keeps a second copy of the program off the same data:"
                   " it must be a file that belongs to you and is writable, on a disk that allows locks."
                   " Remove or mend it (a restore from another account or a folder in its place does"
                   " this) and start again; nothing has been changed.");
    };
    in.lock_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (in.lock_fd < 0) refuse(errno);
    struct stat st {};
    if (fstat(in.lock_fd, &st) != 0) refuse(errno);
    if (!S_ISREG(st.st_mode)) refuse(EINVAL);
    if (flock(in.lock_fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error == EWOULDBLOCK) {
            hand_over_to_holder(in.lock_fd);
            close(in.lock_fd);
            in.lock_fd = -1;
            return false;
        }
        close(in.lock_fd);
        in.lock_fd = -1;
        refuse(error);
    }
    if (launch::lock_holder(read_lock(in.lock_fd)) != 0) wait_for_earlier_engine(config);
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(in.lock_fd, 0) == 0) {
        ssize_t written = pwrite(in.lock_fd, pid.data(), pid.size(), 0);
        (void)written;  // the id only helps a later start hand over
    }
    return true;
}

// A normal end leaves the file empty: a later start then knows no engine of
// this one can still be writing.
void release_folder(Instance& in) {
    if (in.lock_fd < 0) return;
    if (ftruncate(in.lock_fd, 0) != 0) { /* the next start only waits a little longer */ }
    close(in.lock_fd);
    in.lock_fd = -1;
}

// Only the first program on the folder gets here; a second start on the same
// bus is handed over by GApplication before this is called.
void on_startup(GApplication*, gpointer data) {
    auto& in = *static_cast<Instance*>(data);
    // Before the lock is taken: a second start may signal as soon as it is.
    g_unix_signal_add(SIGUSR2, on_present_signal, &in);
    if (!take_folder(in)) {
        in.handed_over = true;
        return;
    }
    open_store_or_exit(*in.app);
    in.started = true;
}

// The desktop entry names the window: where the application id carries the
// folder's hash, the Wayland app id is set back to the entry's name once the
// surface exists (GTK gives it the application id when it maps the window).
void on_map(GtkWidget* widget, gpointer) {
#ifdef GDK_WINDOWING_WAYLAND
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window))
        gdk_wayland_window_set_application_id(gdk_window, std::string(kDesktopId).c_str());
#else
    (void)widget;
#endif
}

// The first activation makes the window; every later one (a second start on
// the same bus) shows it. One that arrives while start-up still waits in a
// message dialog of the store checks (its loop answers the bus) is let go:
// the window is made when start-up is through.
void on_activate(GApplication* application, gpointer data) {
    auto& in = *static_cast<Instance*>(data);
    if (in.handed_over || !in.started) return;
    if (in.app->window) return present(*in.app);
    create_main_window(*in.app);
    g_signal_connect(in.app->window, "map", G_CALLBACK(on_map), nullptr);
    gtk_application_add_window(GTK_APPLICATION(application), in.app->window);
}

}  // namespace

int run_single_instance(App& app, char* program) {
    std::string id = launch::application_id(kDesktopId, resolved(app.config.data_dir), own_default_data_dir());
    GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    Instance in;
    in.app = &app;
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), &in);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), &in);
    // The command line was read already: GApplication sees none of it.
    char* argv[] = {program, nullptr};
    int status = g_application_run(G_APPLICATION(application), 1, argv);
    release_folder(in);
    g_object_unref(application);
    return status;
}

}  // namespace zv
