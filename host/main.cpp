// Start-up: configuration, window, event loop, in that order.
#include "app.hpp"
#include "identity.hpp"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Built before GTK is touched, so a bad storage folder is reported even
    // where no display can be opened.
    zv::App app;
    app.config = zv::build_config_or_exit();

    g_set_prgname("zorvanta");
    g_set_application_name(std::string(zv::kProductName).c_str());
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%.*s: cannot run the application: no display could be opened\n",
                     int(zv::kProductName.size()), zv::kProductName.data());
        return EXIT_FAILURE;
    }
    zv::create_main_window(app);
    gtk_main();
    return EXIT_SUCCESS;
}
