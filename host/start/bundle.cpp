// Running from a relocatable bundle: bin/zorvanta beside lib/, which holds
// GTK, WebKitGTK and WebKit's helper processes (lib/webkit2gtk-4.1/), the
// image loaders, GTK's print backends, the GIO modules, and share/ with GTK's
// compiled settings schemas, the MIME database and the icons of GTK's dialogs
// (scripts/bundle.sh makes it).
//
// The executable finds the libraries through its RPATH ($ORIGIN/../lib).
// The helpers are another matter: WebKit starts them from a folder compiled
// into libwebkit2gtk, and a release build of the engine reads no variable to
// change that (WEBKIT_EXEC_PATH only exists in developer builds). The bundle
// script therefore rewrites that folder in the bundled copy of the library
// to the relative "webkit2gtk-4.1", and the program runs with lib/ as its
// working folder, where that name resolves to the bundle's own helpers. The
// image loaders' cache names the loaders relative to lib/ in the same way, so
// the bundle can be moved. The program opens no file of its own by a
// relative name, so the working folder is free for this.
//
// On a machine without GTK there are no settings schemas (GLib then aborts the
// first time the file chooser reads its settings), no image loaders, no print
// backends, no dconf module, and often no MIME database (the save dialog then
// aborts) and no icon theme: the bundle's own are put first, and its share/
// is added after the system's data folders, so what the system has wins. The variables that say so are
// for this process and WebKit's helpers only; a program we start (the
// browser, the mail program) gets the environment we were started with.
#include "app.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace zv {

namespace {

// The variables the bundle set, each with the value it had before (or none).
struct SavedVariable {
    std::string name;
    bool had = false;
    std::string value;
};
std::string& bundle_lib() {
    static std::string lib;
    return lib;
}
std::vector<SavedVariable>& bundle_variables() {
    static std::vector<SavedVariable> vars;
    return vars;
}

void set_for_bundle(const char* name, const std::string& value) {
    const char* old = g_getenv(name);
    bundle_variables().push_back({name, old != nullptr, old ? old : ""});
    g_setenv(name, value.c_str(), TRUE);
}

std::string path_of(std::initializer_list<const char*> parts) {
    std::string out;
    for (const char* p : parts) {
        if (!out.empty() && out.back() != '/') out += '/';
        out += p;
    }
    return out;
}

// dconf keeps settings through its own service on the session bus; where the
// system has none, every write (the file chooser saves its size and columns
// when it closes) would end in a warning. GLib's key-file backend keeps them
// in ~/.config/glib-2.0/settings without a service.
bool system_has_dconf_service() {
    const gchar* const* dirs = g_get_system_data_dirs();
    for (const gchar* const* d = dirs; d && *d; ++d) {
        std::string service = path_of({*d, "dbus-1", "services", "ca.desrt.dconf.service"});
        if (g_file_test(service.c_str(), G_FILE_TEST_EXISTS)) return true;
    }
    return false;
}

// Whether a session bus answers at the address GLib would use. Without one
// dconf cannot reach its service either (a login over ssh, a bare X server).
// Only the variable and the runtime folder's socket count: GLib's last resort,
// starting a bus of its own through dbus-launch, is no bus the desktop has.
bool session_bus_answers() {
    std::string address;
    if (const char* a = g_getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) {
        address = a;
    } else {
        // Not g_get_user_runtime_dir(): without the variable it makes ~/.cache.
        const char* runtime = g_getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        const std::string socket = path_of({runtime, "bus"});
        if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return false;
        address = "unix:path=" + socket;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        return false;
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return true;
}

// The system's data folders as GLib reads them, then the bundle's share/.
void add_bundle_data_dir(const std::string& share) {
    const char* old = g_getenv("XDG_DATA_DIRS");
    const std::string system = old && *old ? old : "/usr/local/share:/usr/share";
    set_for_bundle("XDG_DATA_DIRS", system + ":" + share);
}

}  // namespace

void prepare_bundle() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    char* bin_c = g_path_get_dirname(self);
    char* top_c = g_path_get_dirname(bin_c);
    const std::string top = top_c;
    g_free(top_c);
    g_free(bin_c);
    const std::string lib = path_of({top.c_str(), "lib"});
    const std::string helper = path_of({lib.c_str(), "webkit2gtk-4.1", "WebKitWebProcess"});
    if (!g_file_test(helper.c_str(), G_FILE_TEST_IS_EXECUTABLE)) return;

    set_for_bundle("WEBKIT_INJECTED_BUNDLE_PATH",
                   path_of({lib.c_str(), "webkit2gtk-4.1", "injected-bundle"}));
    const std::string schemas = path_of({top.c_str(), "share", "glib-2.0", "schemas"});
    if (g_file_test(path_of({schemas.c_str(), "gschemas.compiled"}).c_str(), G_FILE_TEST_EXISTS))
        set_for_bundle("GSETTINGS_SCHEMA_DIR", schemas);
    add_bundle_data_dir(path_of({top.c_str(), "share"}));
    const std::string loaders = path_of({lib.c_str(), "gdk-pixbuf-2.0", "2.10.0", "loaders.cache"});
    if (g_file_test(loaders.c_str(), G_FILE_TEST_EXISTS)) set_for_bundle("GDK_PIXBUF_MODULE_FILE", loaders);
    // GTK looks for its print backends in <dir>/3.0.0/printbackends of each
    // folder of GTK_PATH before its own, compiled-in one.
    const std::string gtk = path_of({lib.c_str(), "gtk-3.0"});
    if (g_file_test(gtk.c_str(), G_FILE_TEST_IS_DIR)) {
        const char* old = g_getenv("GTK_PATH");
        set_for_bundle("GTK_PATH", old && *old ? gtk + ":" + old : gtk);
    }
    const std::string gio = path_of({lib.c_str(), "gio", "modules"});
    if (g_file_test(gio.c_str(), G_FILE_TEST_IS_DIR)) {
        set_for_bundle("GIO_MODULE_DIR", gio);
        if (!g_getenv("GSETTINGS_BACKEND") && (!system_has_dconf_service() || !session_bus_answers()))
            set_for_bundle("GSETTINGS_BACKEND", "keyfile");
    }
    if (chdir(lib.c_str()) != 0)
        std::perror("cannot enter the bundle's lib folder");
    else
        bundle_lib() = lib;
}

void set_engine_variable(const char* name, const char* value) {
    if (g_getenv(name)) return;
    set_for_bundle(name, value);
}

HomeAsWorkingFolder::HomeAsWorkingFolder() {
    if (!bundle_lib().empty()) moved_ = chdir(g_get_home_dir()) == 0;
}
HomeAsWorkingFolder::~HomeAsWorkingFolder() {
    if (moved_ && chdir(bundle_lib().c_str()) != 0) std::perror("cannot enter the bundle's lib folder");
}

void forget_bundle_environment(GAppLaunchContext* context) {
    for (const auto& v : bundle_variables()) {
        if (v.had)
            g_app_launch_context_setenv(context, v.name.c_str(), v.value.c_str());
        else
            g_app_launch_context_unsetenv(context, v.name.c_str());
    }
}

}  // namespace zv
