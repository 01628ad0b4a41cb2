// The bench build's hooks: the "drawn" mark and the compositing override.
// Linked only into zorvanta-bench; the shipped program keeps the defaults.
#include "bench_mark.h"
#include "variant.hpp"

namespace zv {
namespace {

// The page has only just started loading here; its document does not exist
// yet, so a document-start script added now still runs before the page's own.
void setup(WebKitWebContext*, WebKitWebView* view, GtkWindow*) {
    bench::install_mark(webkit_web_view_get_user_content_manager(view), bench::kWhenContentDrawn);
    bench::apply_compositing_override(webkit_web_view_get_settings(view));
}

}  // namespace

constinit const VariantHooks kVariant{.setup = setup};

}  // namespace zv
