// "/" on the shelf: a query searched in every issue on it, the results a
// list in the shelf's window, best first (the lines where the terms occur
// most, then in the shelf's order, article and line): the issue's label,
// the article's subject and the line around the match.  The rows show as
// they are found; the status row says how far the search has gone, and
// keys are read meanwhile (Escape stops it and goes back to the shelf).
// Enter opens the issue at that article, the line highlighted; leaving it
// comes back to the results.
//
// Where the lines come from is a ShelfSource: every issue read again (the
// scan, always there), or the shelf's index when it is current.  Both give
// the same lines, as both match through ShelfQuery.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/palette.h"
#include "shelf/discovery.h"
#include "shelf/shelf_query.h"

namespace velmora {

inline constexpr int32_t kShelfSearchLimit = 1000;

struct ShelfHit {
  int32_t issue = 0;  // its place on the shelf, from 1
  int32_t article = 0;
  int32_t line = 0;
  LineMatch match;
  std::string subject;  // as stored
  std::string text;     // the line as stored
};

// Best first.
bool BetterHit(const ShelfHit& a, const ShelfHit& b);

// The matching lines of the shelf's issues, a few issues at a time.
class ShelfSource {
 public:
  virtual ~ShelfSource() = default;
  // Searches on; false once every issue has been searched.  Each hit goes
  // to `hit`.
  virtual bool Step(const std::function<void(ShelfHit)>& hit) = 0;
  // Issues searched so far.
  virtual int32_t Done() const = 0;
  // While the shelf's files are still being read (so that the issues to
  // search are not all known): "read/to read" of those files; otherwise
  // empty.
  virtual std::string FilesRead() const { return {}; }
};

// The hits in one issue (`issue` its place on the shelf), read again.
void SearchIssue(const ShelfEntry& entry, int32_t issue, const ShelfQuery& query,
                 const std::function<void(ShelfHit)>& hit);

// Every issue read again, one a step.
std::unique_ptr<ShelfSource> ScanShelf(const std::vector<ShelfEntry>& entries,
                                       const ShelfQuery& query);

// The best kShelfSearchLimit hits so far, in order.
class ShelfResults {
 public:
  void Add(ShelfHit hit);
  const std::vector<ShelfHit>& hits() const { return hits_; }
  // More hits were found than are kept.
  bool limited() const { return limited_; }

 private:
  std::vector<ShelfHit> hits_;
  bool limited_ = false;
};

// A result's row: label, subject, the line around the match.
Text ShelfHitRow(const ShelfEntry& issue, const ShelfHit& hit);

// The search's screen, over the shelf's: `source` makes the lines'
// source; `open` reads the issue of a hit and comes back with the screen
// black, with what the status row says of an issue that could not be read
// (empty when it was read).  Returns when the user goes back to the shelf (the shelf is then
// for the caller to draw again).
void SearchShelf(Console& con, Fader& fader, const std::vector<ShelfEntry>& entries,
                 const ShelfQuery& query,
                 const std::function<std::unique_ptr<ShelfSource>()>& source,
                 const std::function<Text(const ShelfHit&)>& open);

}  // namespace velmora
