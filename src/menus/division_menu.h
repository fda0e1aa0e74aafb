// The division menu: four rows over the main menu screen.
#pragma once

#include "base/text.h"
#include "shell/context.h"

namespace velmora {

// Returns the text of the picked division; picking the quit item ends the
// program.
Text DivisionMenu(Context& ctx);

}  // namespace velmora
