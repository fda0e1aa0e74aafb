// The line input field: a prompt, then a field of fixed width in its own
// colours on the cursor's row, edited with the usual keys until Enter or
// Escape.  The caller places the cursor and shows and hides it.
#pragma once

#include "base/text.h"
#include "screen/console.h"

namespace velmora {

// Returns the edited text after Enter, `initial` after Escape.  Keys found in
// `forbidden` (after upper-casing, when `options` holds "U") are swallowed.
// Every character in the field is shown as itself: colour codes are written
// only in the prompt.  The colours current before come back afterwards.
Text EditLine(Console& con, const Text& prompt, const Text& initial, const Text& options,
              const Text& forbidden, int max, int foreground, int background);

}  // namespace velmora
