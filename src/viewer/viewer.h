// The article viewer.
#pragma once

#include <cstdint>

#include "shell/context.h"

namespace velmora {

// Shows article `number` until the user leaves with Escape; returns after the
// main menu screen has been drawn again.
void ViewArticle(Context& ctx, int32_t number);

}  // namespace velmora
