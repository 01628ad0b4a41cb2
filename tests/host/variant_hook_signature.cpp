// Compiled by two tests: as it is, a variant's hook with the declared
// signature, which must build; with WRONG_SIGNATURE, the same hook one
// argument short, which must not. A hook that still linked would be skipped
// silently and the variant would run with the shipped behaviour.
#include "variant.hpp"

namespace zv {
namespace {

#ifndef WRONG_SIGNATURE
void setup(WebKitWebContext*, WebKitWebView*, GtkWindow*) {}
#else
void setup(WebKitWebContext*, WebKitWebView*) {}
#endif

}  // namespace

constinit const VariantHooks kVariant{.setup = setup};

}  // namespace zv
