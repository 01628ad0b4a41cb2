// Hook points for build variants (the shipped program, the test build, the
// bench build). Every binary links exactly one definition of kVariant, so
// nothing of the test build reaches the shipped binary. A hook is a typed
// field rather than a free function: one with the wrong signature does not
// compile, where an overload beside a default would have linked silently.
#pragma once

#include <optional>
#include <string>

#include "identity.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zv {

// A prepared answer for the save dialog: nullopt shows the real dialog; an
// inner nullopt means "cancelled".
using SaveDialogAnswer = std::optional<std::optional<std::string>>;

// Each default does what the shipped program does; a variant sets only the
// hooks it changes (designated initializers, in the order declared here).
struct VariantHooks {
    // Right after the web context exists, before any view is made.
    void (*context_created)(WebKitWebContext* context) = [](WebKitWebContext*) {};
    // Makes the main view when the variant needs a special one (remote
    // control); nullptr leaves it to the common code.
    WebKitWebView* (*create_view)(WebKitWebContext* context, WebKitUserContentManager* content,
                                  WebKitSettings* settings) =
        [](WebKitWebContext*, WebKitUserContentManager*, WebKitSettings*) -> WebKitWebView* {
        return nullptr;
    };
    // Once window and view exist, before the page starts loading.
    void (*setup)(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window) =
        [](WebKitWebContext*, WebKitWebView*, GtkWindow*) {};
    SaveDialogAnswer (*save_dialog_answer)() = []() -> SaveDialogAnswer { return std::nullopt; };
    // Takes over a print request; false leaves it to the system print dialog.
    bool (*print)(WebKitWebView* view, WebKitPrintOperation* operation) =
        [](WebKitWebView*, WebKitPrintOperation*) { return false; };
    // Whether every file of the page carries the Content-Security-Policy
    // header. A test build can leave it off, to show that the network block
    // keeps the page off the network on its own.
    bool (*send_page_policy)() = []() { return true; };
    // Whether the view may ever render composited (on the GPU's path). When
    // it never does, the engine is spared setting up OpenGL for it.
    bool (*composites)() = []() { return kAcceleratedCompositing; };
    // The shipped program refuses arguments it does not know; a build run by
    // a driver takes whatever the driver adds (WebDriver passes its own).
    bool ignore_unknown_arguments = false;
};

// variant_shipped.cpp, variant_test_build.cpp or the bench build's own file.
extern const VariantHooks kVariant;

}  // namespace zv
