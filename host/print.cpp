// window.print() goes to the system print dialog, WebKit's default; a build
// variant may take the request over.
#include "app.hpp"
#include "variant.hpp"

namespace zv {
namespace {

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
    return kVariant.print(view, operation) ? TRUE : FALSE;
}

}  // namespace

void install_printing(App& app) {
    g_signal_connect(app.view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace zv
