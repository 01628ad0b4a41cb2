// Start-up: command line, display, configuration, the one program on the
// data folder (instance.cpp), store, window, event loop, in that order.
#include "app.hpp"
#include "identity.hpp"
#include "launch.hpp"
#include "store.hpp"
#include "variant.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kUsageStatus = 2;

void fail(const std::string& message) {
    std::fprintf(stderr, "%.*s: %s\n", int(zv::kProductName.size()), zv::kProductName.data(),
                 message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto cmd = zv::launch::parse_command_line(args, zv::kVariant.ignore_unknown_arguments);
    switch (cmd.action) {
    case zv::launch::Action::help:
        std::fputs(zv::launch::help_text(argc > 0 ? argv[0] : "zorvanta").c_str(), stdout);
        return EXIT_SUCCESS;
    case zv::launch::Action::version:
        std::fputs(zv::launch::version_text().c_str(), stdout);
        return EXIT_SUCCESS;
    case zv::launch::Action::fail:
        fail(cmd.error);
        return kUsageStatus;
    case zv::launch::Action::run:
        break;
    }

    // The display comes first: started where no window can open, the program
    // leaves nothing behind on disk, not even its storage folders.
    zv::prepare_bundle();
    g_set_prgname(std::string(zv::kDesktopId).c_str());
    g_set_application_name(std::string(zv::kProductName).c_str());
    // Asked before GTK: its start-up makes ~/.cache even when it then finds
    // no display.
    const char* x11 = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    int gtk_argc = 1;
    if (!(x11 && *x11) && !(wayland && *wayland)) {
        fail(zv::launch::no_display_message(x11, wayland));
        return EXIT_FAILURE;
    }
    if (!gtk_init_check(&gtk_argc, &argv)) {
        fail(zv::launch::no_display_message(x11, wayland));
        return EXIT_FAILURE;
    }

    zv::App app;
    app.config = zv::build_config_or_exit();
    // Opens the store and the window only when no other program has this
    // data folder; a second start shows the first one's window and ends.
    int status = zv::run_single_instance(app, argv[0]);
    zv::close_store(app);
    return status;
}
