/*
 * Runs the line input field on a console. It draws the prompt and a blank field, then loops
 * reading keys. Each key goes to the editing core in field.h, and the echo that core returns is
 * written back, until a key ends the field.
 */
#include "editor/edit_line.h"

#include "editor/field.h"
#include "screen/codes.h"
#include "screen/keys.h"

namespace velmora {
namespace {

void WriteEcho(Console& con, const EditField& f, const Echo& echo) {
  if (echo.step_back) con.PutText(std::string_view("\b"));
  // Echo positions are 1-based, so position i is byte i - 1; everything from there to the text's
  // end is rewritten.
  if (echo.from > 0)
    for (int i = echo.from; i <= f.text.size(); ++i) con.PutText(f.text.view().substr(i - 1, 1));
  if (echo.blank) con.PutText(std::string_view(" "));
}

}  // namespace

Text EditLine(Console& con, const Text& prompt, const Text& initial, const Text& options,
              const Text& forbidden, int max, int foreground, int background) {
  const ConsoleScope colors(con, con.Colors());  // the prompt's codes and the field's colours
  WriteCodes(con, prompt);
  const int start = con.CursorColumn();
  const int row = con.CursorRow();
  SetColors(con, foreground, background);
  con.PutText(RepeatChar(' ', max));
  con.MoveCursor(start, row);
  EditField f = StartField(initial, max);
  con.PutText(f.text);
  const bool upper = UpperCasing(options);
  for (;;) {
    // The cursor is put back in place before each key, because the echo written after the last key
    // left it elsewhere.
    con.MoveCursor(start + f.pos - 1, row);
    uint8_t key;
    do {
      key = TypedKey(con.GetKey(), upper);
    } while (IsForbidden(forbidden, key));
    const KeyResult r = key == key::kExtended ? ExtendedKey(f, con.GetKey()) : TypeKey(f, key);
    WriteEcho(con, f, r.echo);
    if (r.end != FieldEnd::kNone) {
      // Escape gives back `initial` exactly as passed, not cut to `max`.
      return r.end == FieldEnd::kEscape ? initial : f.text;
    }
  }
}

}  // namespace velmora
