// Hook points for build variants (the test build, the bench build). The
// shipped program uses the weak defaults in variant.cpp, which do nothing; a
// variant links its own definitions in instead, so nothing of it reaches the
// shipped binary.
#pragma once

#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zv {

// Right after the web context exists, before any view is made.
void variant_context_created(WebKitWebContext* context);
// Makes the main view when the variant needs a special one (remote
// control); nullptr leaves it to the common code.
WebKitWebView* variant_create_view(WebKitWebContext* context, WebKitUserContentManager* content,
                                   WebKitSettings* settings);
// Once window and view exist and the page is loading.
void variant_setup(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window);
// A prepared answer for the save dialog: nullopt shows the real dialog; an
// inner nullopt means "cancelled".
std::optional<std::optional<std::string>> variant_save_dialog_answer();
// Takes over a print request; false leaves it to the system print dialog.
bool variant_print(WebKitWebView* view, WebKitPrintOperation* operation);

}  // namespace zv
