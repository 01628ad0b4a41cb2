// Running from a relocatable bundle: bin/zorvanta beside lib/, which holds
// GTK, WebKitGTK and WebKit's helper processes (lib/webkit2gtk-4.1/).
//
// The executable finds the libraries through its RPATH ($ORIGIN/../lib).
// The helpers are another matter: WebKit starts them from a folder compiled
// into libwebkit2gtk, and a release build of the engine reads no variable to
// change that (WEBKIT_EXEC_PATH only exists in developer builds). The bundle
// script therefore rewrites that folder in the bundled copy of the library
// to the relative "webkit2gtk-4.1", and the program runs with lib/ as its
// working folder, where that name resolves to the bundle's own helpers. The
// program opens no file by a relative name, so the working folder is free
// for this; the save dialog always opens in a folder of its own choosing.
#include "app.hpp"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace zv {

void prepare_bundle() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    self[n] = '\0';
    char* bin = g_path_get_dirname(self);
    char* lib = g_build_filename(bin, "..", "lib", nullptr);
    char* helper = g_build_filename(lib, "webkit2gtk-4.1", "WebKitWebProcess", nullptr);
    if (g_file_test(helper, G_FILE_TEST_IS_EXECUTABLE)) {
        char* injected = g_build_filename(lib, "webkit2gtk-4.1", "injected-bundle", nullptr);
        g_setenv("WEBKIT_INJECTED_BUNDLE_PATH", injected, TRUE);
        g_free(injected);
        // Image loaders (the window icon, the page's PNGs in GTK's own use)
        // and GIO modules come from the bundle too, when it carries them.
        char* loaders = g_build_filename(lib, "gdk-pixbuf-2.0", "loaders.cache", nullptr);
        if (g_file_test(loaders, G_FILE_TEST_EXISTS)) g_setenv("GDK_PIXBUF_MODULE_FILE", loaders, TRUE);
        g_free(loaders);
        char* gio = g_build_filename(lib, "gio", "modules", nullptr);
        if (g_file_test(gio, G_FILE_TEST_IS_DIR)) g_setenv("GIO_MODULE_DIR", gio, TRUE);
        g_free(gio);
        if (chdir(lib) != 0) std::perror("cannot enter the bundle's lib folder");
    }
    g_free(helper);
    g_free(lib);
    g_free(bin);
}

}  // namespace zv
