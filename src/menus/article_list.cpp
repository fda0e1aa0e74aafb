// Placeholder until the article list is built.
#include "menus/article_list.h"

namespace velmora {

int32_t ArticleListMenu(Context&, const Text&) { return 0; }

}  // namespace velmora
