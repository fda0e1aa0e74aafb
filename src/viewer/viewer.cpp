// Placeholder until the viewer is built.
#include "viewer/viewer.h"

namespace velmora {

void ViewArticle(Context&, int32_t) {}

}  // namespace velmora
