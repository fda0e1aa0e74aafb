// The shelf's index: what every issue on the shelves looked at before holds,
// kept in one database file of the reader's cache, so that a shelf opens
// without reading again what has not changed and a search asks the index
// instead of reading every issue.
//
// What it promises:
// - It is the shelf's memory (ShelfMemory): a file whose stamp (size, times,
//   device and inode) is as it was is recalled, not read; a file read whole
//   is learned, with every article line of its issues, in one transaction
//   of its own, so that a look stopped anywhere (a key, a break, a signal)
//   leaves the index whole and the next look goes on from there.  A file
//   that holds no issue is learned too, as such.
// - A file is known by its absolute path with its folders' links, "." and
//   ".." resolved (its own name as it is): one shelf reached by two
//   spellings of PATH is indexed once.  Names are bytes, UTF-8 or not.
// - After a whole look, Forget drops what the index holds below that look's
//   root and was not seen in it (issues removed from the shelf).
// - Search gives the same hits as the scan (ScanShelf): the index's
//   full-text engine only finds the candidate articles (those that hold
//   every word of the query), their lines are matched again through
//   ShelfQuery, and an issue the index does not hold is scanned.
// - An index of an older layout of ours is emptied and made again.
// - Any fault of the database (a file that is no database, another
//   program's tables, a lock held elsewhere, a write that fails) makes the
//   index step aside: OpenShelfIndex gives null, or the open index stops
//   recalling and learning and Search gives null, and the caller scans.
//   Nothing is reported: the index only makes things faster.
// - The database's folder is made private (0700), the file too (0600).
// - One thread uses one index; the index is used from one thread.
// - Builds without the database engine (Windows, the page) have no index:
//   OpenShelfIndex gives null there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "shelf/discovery.h"
#include "shelf/shelf_query.h"
#include "shelf/shelf_search.h"

namespace velmora {

inline constexpr const char* kShelfIndexName = "shelf.db";

class ShelfIndex : public ShelfMemory {
 public:
  virtual ~ShelfIndex() = default;
  // After a whole look at `root` (as FindIssues was given it): what the
  // index holds below it and was neither recalled nor learned in that look
  // goes.
  virtual void Forget(const std::filesystem::path& root) = 0;
  // The lines of `entries` (as the look gave them) that match `query`, or
  // null when the index cannot be used.
  virtual std::unique_ptr<ShelfSource> Search(const std::vector<ShelfEntry>& entries,
                                              const ShelfQuery& query) = 0;
  // Whether the index still works (no fault of the database so far).
  virtual bool usable() const = 0;
};

// The index in `dir` (made when it is not there), or null when it cannot be
// used there.
std::unique_ptr<ShelfIndex> OpenShelfIndex(const std::filesystem::path& dir);

// The cache's folder for the reader: $XDG_CACHE_HOME/velmora, or
// ~/.cache/velmora; nothing when neither is set to an absolute path.
std::optional<std::filesystem::path> CacheDir(const char* (*env)(const char*));

}  // namespace velmora
