// The bench build's hooks: the "drawn" mark and the compositing, style and
// window-size overrides.
// Linked only into zorvanta-bench; the shipped program keeps the defaults.
#include "bench_mark.h"
#include "variant.hpp"

#include <string_view>

namespace zv {
namespace {

// The page has not started loading here, so a document-start script added
// now still runs before the page's own.
void setup(WebKitWebContext*, WebKitWebView* view, GtkWindow* window) {
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view);
    bench::install_mark(ucm, bench::kWhenContentDrawn);
    bench::apply_style_override(ucm);
    bench::apply_compositing_override(webkit_web_view_get_settings(view));
    bench::apply_window_override(window);
}

// Composited only when the runner asks for it, as the override above does.
bool composites() {
    const char* c = std::getenv("ZORVANTA_BENCH_COMPOSITING");
    return c ? std::string_view(c) == "on" : kAcceleratedCompositing;
}

}  // namespace

constinit const VariantHooks kVariant{.setup = setup, .composites = composites};

}  // namespace zv
