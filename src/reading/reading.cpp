/*
 * Clears the whole screen, then draws each line of a magazine screen at column 1 of its row.
 */
#include "reading/reading.h"

#include "screen/codes.h"

namespace velmora {

void ShowScreen(Reading& reading, ScreenSpan screen) {
  Console& con = reading.con;
  con.UseWholeScreen();
  con.ClearWindow();
  reading.mag.ReadScreen(screen, [&con](int row, const Text& line) {
    con.MoveCursor(1, row);
    WriteCodes(con, line);
  });
}

}  // namespace velmora
