// The shipped program: every hook keeps its default.
#include "variant.hpp"

namespace zv {

constinit const VariantHooks kVariant{};

}  // namespace zv
