/*
 * Applies keys to an EditField. Printable bytes go through Character, while control bytes and scan
 * codes move the cursor, toggle insert or delete. Each change reports in an Echo what must be
 * rewritten from the cursor's old cell.
 */
#include "editor/field.h"

#include "screen/keys.h"

namespace velmora {
namespace {

int Length(const EditField& f) {
  return f.text.size();
}

KeyResult Character(EditField& f, uint8_t c) {
  // With the cursor past the last cell of a full-width field, typing changes nothing and the
  // cursor stays.
  if (f.pos == f.max + 1) return {};
  const bool at_end = f.pos > Length(f);
  if (Length(f) < f.max) {
    if (f.insert || at_end) {
      f.text.Insert(f.pos - 1, c);
    } else {
      f.text.Set(f.pos - 1, c);
    }
  } else if (!f.insert && !at_end) {
    f.text.Set(f.pos - 1, c);
  }
  // Even when a full field stores nothing, the cursor steps on.
  KeyResult r;
  r.echo.from = f.pos;
  ++f.pos;
  return r;
}

KeyResult DeleteAt(EditField& f) {
  if (f.pos > Length(f)) return {};
  f.text.Erase(f.pos - 1);
  KeyResult r;
  r.echo.from = f.pos;
  r.echo.blank = true;
  return r;
}

}  // namespace

EditField StartField(const Text& initial, int max) {
  EditField f;
  f.max = max;
  f.text = initial.Cutted(max);
  f.pos = f.text.size() + 1;
  return f;
}

KeyResult TypeKey(EditField& f, uint8_t key) {
  if (key >= 32) return Character(f, key);
  switch (key) {
    case key::kBackspace: {
      // Backspace steps back and deletes there. For example, "ab" with pos 3 becomes "a" with pos
      // 2, and the echo is a backspace, then one blank over the old b.
      if (f.pos <= 1) return {};
      --f.pos;
      KeyResult r = DeleteAt(f);
      r.echo.step_back = true;
      return r;
    }
    case key::kEnter:
      return {FieldEnd::kEnter, {}};
    case key::kEscape:
      return {FieldEnd::kEscape, {}};
    default:
      return {};
  }
}

KeyResult ExtendedKey(EditField& f, uint8_t scan) {
  switch (scan) {
    case scan::kHome:
      f.pos = 1;
      break;
    case scan::kLeft:
      if (f.pos > 1) --f.pos;
      break;
    case scan::kRight:
      // Right stops both at the text's end and at the field's last cell, so this key never moves
      // pos to max + 1.
      if (f.pos < f.max && f.pos <= Length(f)) ++f.pos;
      break;
    case scan::kEnd:
      f.pos = Length(f) + 1;
      break;
    case scan::kInsert:
      f.insert = !f.insert;
      break;
    case scan::kDelete:
      return DeleteAt(f);
    default:
      break;
  }
  return {};
}

bool UpperCasing(const Text& options) {
  for (int i = 0; i < options.size(); ++i)
    if (options[i] == 'U' || options[i] == 'u') return true;
  return false;
}

uint8_t TypedKey(uint8_t key, bool upper) {
  return upper && key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key;
}

bool IsForbidden(const Text& forbidden, uint8_t key) {
  for (int i = 0; i < forbidden.size(); ++i)
    if (forbidden[i] == key) return true;
  return false;
}

}  // namespace velmora
