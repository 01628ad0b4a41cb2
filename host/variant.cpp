/*
 * Do-nothing free functions, defined weak so that a strong definition with the same name and
 * parameter types replaces them at link time.
 */
#include "variant.hpp"

namespace zv {

__attribute__((weak)) void variant_context_created(WebKitWebContext*) {}
__attribute__((weak)) WebKitWebView* variant_create_view(WebKitWebContext*, WebKitUserContentManager*,
                                                         WebKitSettings*) {
    return nullptr;
}
__attribute__((weak)) void variant_setup(WebKitWebContext*, WebKitWebView*, GtkWindow*) {}
__attribute__((weak)) std::optional<std::optional<std::string>> variant_save_dialog_answer() {
    // Empties the outer optional, which is distinct from a cancelled answer.
    return std::nullopt;
}
__attribute__((weak)) bool variant_print(WebKitWebView*, WebKitPrintOperation*) { return false; }

}  // namespace zv
