// Placeholder until the division menu is built: waits for keys.
#include "menus/division_menu.h"

namespace velmora {

Text DivisionMenu(Context& ctx) {
  for (;;) ctx.con.GetKey();
}

}  // namespace velmora
