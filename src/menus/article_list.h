// The article list of one division: four rows in the lower part of the main
// menu screen.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "shell/context.h"

namespace velmora {

// Returns the picked article's number, or 0 after Escape.
int32_t ArticleListMenu(Context& ctx, const Text& division);

}  // namespace velmora
