// Placeholders until the menus and the viewer are built: the main menu
// screen stays up and waits for keys.
#include "menus/article_list.h"
#include "menus/division_menu.h"
#include "viewer/viewer.h"

namespace velmora {

Text DivisionMenu(Context& ctx) {
  for (;;) ctx.con.GetKey();
}

int32_t ArticleListMenu(Context&, const Text&) { return 0; }

void ViewArticle(Context&, int32_t) {}

}  // namespace velmora
