// Where a list that scrolls one row at a time stands: the item on the
// window's first row and the highlighted item, both counted from 1.  The
// division menu, the article list and the viewer's page all keep one.
#pragma once

#include <cstdint>

namespace velmora {

struct ListPos {
  int32_t top = 1;  // the item on the first row
  int32_t cur = 1;  // the highlighted item
  // The window row (from 1) of the highlighted item.
  int Row() const { return static_cast<int>(cur - top + 1); }
  friend bool operator==(const ListPos&, const ListPos&) = default;
};

}  // namespace velmora
