// The editing core of the line input field: the text, the cursor position
// and the mode, and what each key does to them.  No drawing here: every key
// also tells what has to be written from the cursor's cell so that the field
// on the screen shows the text again.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace velmora {

struct EditField {
  Text text;
  int pos = 1;  // 1 to text.size() + 1: the cursor stands before character pos
  bool insert = true;
  int max = 1;  // the field's width, the longest text
};

// What to write after a key, starting in the cell where the cursor stood when
// the key was read.
struct Echo {
  bool step_back = false;  // byte 8 first: the cursor steps back one cell
  int from = 0;            // then the characters from this position to the end (0: none)
  bool blank = false;      // then one blank, over the cell that a shorter text has left
  friend bool operator==(const Echo&, const Echo&) = default;
};

enum class FieldEnd { kNone, kEnter, kEscape };

struct KeyResult {
  FieldEnd end = FieldEnd::kNone;
  Echo echo;
};

// A field holding `initial` (cut to `max`) with the cursor after it, in insert
// mode.
EditField StartField(const Text& initial, int max);

// A key byte other than 0, after upper-casing and the forbidden set.
KeyResult TypeKey(EditField& f, uint8_t key);
// The scan code of an extended key.
KeyResult ExtendedKey(EditField& f, uint8_t scan);

// True when the options ask for capitals ("U" in either case, anywhere).
bool UpperCasing(const Text& options);
// The key as the field takes it: with upper-casing, a to z become capitals.
uint8_t TypedKey(uint8_t key, bool upper);
bool IsForbidden(const Text& forbidden, uint8_t key);

}  // namespace velmora
