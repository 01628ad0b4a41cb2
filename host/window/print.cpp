// window.print() goes to the system print dialog, WebKit's default; a build
// variant may take the request over.
#include "app.hpp"
#include "variant.hpp"

namespace zv {

// The engine paginates by the print operation's page set-up and leaves the
// page's own @page margins unused, so the report's paper and margins are set
// here; the user can still change them in the dialog.
void use_report_page_setup(WebKitPrintOperation* operation) {
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_page_setup_set_top_margin(setup, 14, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 14, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 16, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 16, GTK_UNIT_MM);
    webkit_print_operation_set_page_setup(operation, setup);
    gtk_paper_size_free(a4);
    g_object_unref(setup);
}

namespace {

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
    use_report_page_setup(operation);
    return kVariant.print(view, operation) ? TRUE : FALSE;
}

}  // namespace

void install_printing(App& app) {
    g_signal_connect(app.view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace zv
