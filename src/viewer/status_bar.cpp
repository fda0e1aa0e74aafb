#include "viewer/status_bar.h"

#include "base/version.h"
#include "editor/edit_line.h"
#include "magazine/magazine.h"
#include "screen/codes.h"

namespace velmora {
namespace {

// The status bar's fixed pieces; "\x82" is the e with an acute accent and
// "\xDE" the right half block of code page 437.
constexpr const char* kBarStart =
    " `10[`1Fvelmora v" VELMORA_VERSION "`10] [`17quesk`10]  `1Ftime `10[";
constexpr const char* kBarMiddle =
    "`10]  `1Fcompl\x82"
    "tion `10[   ]  `1Faide ";
constexpr const char* kBarEnd =
    "`10[`17f1`10] `10\xDE"
    "  `17mag `1F#";

Text TwoDigits(uint16_t n) {
  Text t = NumToText(n);
  return t.size() == 1 ? Text("0") + t : t;
}

// The progress field for line `cur` of `n`.
void WriteProgress(Console& con, int32_t cur, int32_t n) {
  const ConsoleScope field(con, kStatusArea, kStatusFieldColors);
  con.MoveCursor(kProgressColumn, 1);
  con.PutText(ProgressText(cur, n));
}

}  // namespace

// The label with its colour codes, each other byte as its glyph: a bell,
// backspace, line feed or carriage return in the data file shows as its
// symbol in its own cell instead of moving the cursor out of the label's
// cells (or beeping at every redraw).
void WriteLabel(Console& con, const Text& label) {
  for (int i = 0; i < label.size();) {
    const ColorCode code = CodeAt(label, i);
    if (code.length > 0) {
      SetColors(con, code.foreground, code.background);
      i += code.length;
    } else {
      con.PutGlyph(label[i++]);
    }
  }
}

Text ClipText(const Text& text) {
  return text.Cutted(kHeaderTextMax);
}

Text ClockText(uint16_t hour, uint16_t minute) {
  return Text("`17") + TwoDigits(hour) + "`10:`17" + TwoDigits(minute);
}

Text ProgressText(int32_t cur, int32_t n) {
  // An article without lines has nothing to read on: it is at its end.
  if (cur == n || n <= 0) return Text("eof");
  const Text percent = NumToText(static_cast<int32_t>(static_cast<int64_t>(cur) * 100 / n));
  Text out = percent + "%";
  if (percent.size() == 1) out += " ";
  return out;
}

Text LabelThatFits(const Text& label, int cells) {
  Text out;
  int used = 0;
  for (int i = 0; i < label.size();) {
    const ColorCode code = CodeAt(label, i);
    const int take = code.length > 0 ? code.length : 1;
    if (code.length == 0 && ++used > cells) break;
    out += std::string_view(label.data() + i, take);
    i += take;
  }
  return out;
}

FieldColumns HelpFieldColumns() {
  // Found in the bar's own text, so the field moves with it.
  const Text bar = StripCodes(StatusBarText(ClockText(0, 0)));
  const std::string_view text = bar.view();
  const size_t start = text.find("aide ");
  const size_t end = text.find(']', start);
  return {static_cast<int>(start) + 1, static_cast<int>(end) + 1};
}

Text StatusBarText(const Text& clock) {
  return Text(kBarStart) + clock + kBarMiddle + kBarEnd;
}

void ReadTime(Reading& reading, ViewerState& s) {
  const TimeOfDay now = reading.con.platform().clock.Now();
  s.Hour = now.hour;
  s.Minute = now.minute;
  s.Second = now.second;
  s.Sec100 = now.hundredths;
}

void DrawArticleHeader(Reading& reading, ViewerState& s) {
  Console& con = reading.con;
  const ConsoleScope screen(con, kWholeScreen);
  ShowScreen(reading, kHeaderScreen);
  con.MoveCursor(kHeaderTextColumn, kHeaderAuthorRow);
  WriteCodes(con, Text("`07") + ClipText(s.Author));
  con.MoveCursor(kHeaderTextColumn, kHeaderSubjectRow);
  WriteCodes(con, Text("`07") + ClipText(s.Subject));
}

void WriteStatusRow(Console& con, const Text& label, uint16_t hour, uint16_t minute, int32_t cur,
                    int32_t n) {
  {
    const ConsoleScope bar(con, kStatusArea, kStatusColors);
    con.ClearLineEnd();
    WriteCodes(con, StatusBarText(ClockText(hour, minute)));
    // The label on its own, so that none of its codes can reach into what
    // follows it, and only as much of it as the row holds.
    WriteLabel(con, LabelThatFits(label, kLabelCells));
  }
  WriteProgress(con, cur, n);
}

void DrawStatusBar(Reading& reading, ViewerState& s) {
  ReadTime(reading, s);
  WriteStatusRow(reading.con, reading.mag.IssueLabel, s.Hour, s.Minute, s.pos.cur, LineCount(s));
  s.LastMinute = s.Minute;
}

void DrawClock(Reading& reading, ViewerState& s) {
  Console& con = reading.con;
  const ConsoleScope field(con, kStatusArea, kStatusFieldColors);
  con.MoveCursor(kClockColumn, 1);
  WriteCodes(con, ClockText(s.Hour, s.Minute));
}

void DrawProgress(Reading& reading, ViewerState& s) {
  WriteProgress(reading.con, s.pos.cur, LineCount(s));
}

int64_t DayMillis(const ViewerState& s) {
  return ((static_cast<int64_t>(s.Hour) * 60 + s.Minute) * 60 + s.Second) * 1000 + s.Sec100 * 10;
}

void DrawNote(Reading& reading, ViewerState& s, const Text& note, int millis) {
  {
    const ConsoleScope bar(reading.con, kStatusArea, kStatusColors);
    reading.con.ClearLineEnd();
    WriteCodes(reading.con, note);
  }
  ReadTime(reading, s);
  s.NoteUntil = DayMillis(s) + millis;
}

Text AskOnStatusRow(Reading& reading, const Text& prompt, const Text& options,
                    const Text& forbidden, int max) {
  const ConsoleScope bar(reading.con, kStatusArea, kStatusColors);
  reading.con.ClearLineEnd();
  reading.fader.ShowCursor();
  const Text typed = EditLine(reading.con, prompt, Text(), options, forbidden, max, 15, 1);
  reading.fader.HideCursor();
  return typed;
}

}  // namespace velmora
