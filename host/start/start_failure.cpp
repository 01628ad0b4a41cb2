// A start that fails says why where the user can see it: a menu launch has no
// terminal, so standard error alone would look like nothing happened.
#include "config.hpp"

#include "identity.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace zv {

void fail_start(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (gtk_init_check(nullptr, nullptr)) {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                                   GTK_BUTTONS_CLOSE, "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), std::string(kProductName).c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }
    std::exit(kStartFailureStatus);
}

}  // namespace zv
