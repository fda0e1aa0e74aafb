// The shelf: the issues below a PATH, found without the screen, for the
// reader's shelf and for the magazine tool's site export alike.
//
// What FindIssues promises:
// - PATH may be a folder or an archive.  An archive is a shelf of the
//   magazines in it.  A folder is walked to kShelfDepth levels below it: a
//   folder holding a VELMORA.DAT (in any case) is one issue and is not
//   looked into further; any other regular file is an issue, or several,
//   when it is an archive this reader knows (by its content, never by its
//   name) that holds magazines.
// - A link is followed only when what it leads to lies inside PATH (a link
//   out of PATH is passed over), and no folder is walked twice.
// - Paths are taken as the system gives them, bytes that are no UTF-8
//   included: `path` and `member` open the issue as they stand.
// - Every issue is read once, whole, to say what it is; an issue whose
//   bytes cannot all be read (a damaged archive, a file cut short while
//   read) is still listed, with `whole` false, so that opening it reports
//   what is wrong.  A folder or file that cannot be read is passed over.
// - The entries are in the shelf's order: by label (its bytes), then by
//   path, then by the member's place in its archive.
// - Nothing is written, and nothing ends the program but a break thrown
//   from `poll`.
// - What the memory recalls comes first, from the walk through the
//   folders; the files it does not recall are read after the walk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workdir/archive.h"

namespace velmora {

inline constexpr int kShelfDepth = 4;

struct ShelfEntry {
  // What `velmora PATH [MEMBER]` takes to open it: the issue's folder, or
  // the archive that holds it and the member's label there (empty for a
  // folder).
  std::filesystem::path path;
  std::string member;
  int64_t member_index = -1;  // its place among the archive's entries
  std::string label;          // the issue label, code page 437 as stored (colour codes kept)
  // What the issue calls itself: the title screen's first line of text,
  // or when it has none, the name of its folder (or of the archive and
  // the member's folder in it), in code page 437 either way (a name that
  // is no UTF-8, or holds a character the code page lacks, shows "?").
  std::string name;
  int32_t articles = 0;
  int64_t date = 0;         // the data file's (the member's) last change, seconds since 1970
  uint64_t content_id = 0;  // as the reader's kept places know the issue
  bool whole = true;
};

// What tells a file that was read before from a changed one.
struct ShelfStamp {
  int64_t size = 0, modified_ns = 0, changed_ns = 0;
  uint64_t device = 0, inode = 0;
  friend bool operator==(const ShelfStamp&, const ShelfStamp&) = default;
};

// What a caller keeps of earlier looks (the shelf's index): a file whose
// stamp has not changed is not read again.
class ShelfMemory {
 public:
  // The entries found in `file` (a data file, or an archive) when it was
  // last read with this stamp.
  virtual bool Recall(const std::filesystem::path& file, const ShelfStamp& stamp,
                      std::vector<ShelfEntry>& entries) = 0;
  // A file is about to be read: where its bytes go too (null: nowhere),
  // one issue at a time, `entry` holding its path and member so far.
  virtual ByteSink* Reading(const ShelfEntry& entry) {
    (void)entry;
    return nullptr;
  }
  // Its issue has been read (`entry` complete).
  virtual void Read(const ShelfEntry& entry) { (void)entry; }
  // The file has been read whole: what it holds.
  virtual void Learn(const std::filesystem::path& file, const ShelfStamp& stamp,
                     const std::vector<ShelfEntry>& entries) = 0;

 protected:
  ~ShelfMemory() = default;
};

struct ShelfOptions {
  int depth = kShelfDepth;
  ShelfMemory* memory = nullptr;
  std::function<void()> poll;  // between reads: a break thrown from here ends the look
};

// The look at the shelf, a file at a time, for a caller with other things
// to do between files (the reader's shelf answers its keys there).  Walk
// goes through the folders, reading no issue, and gives what the memory
// recalls; each Step then reads one file that the memory did not recall (a
// data file, or an archive with every issue in it).  The entries come in
// no order.
class ShelfLook {
 public:
  ShelfLook(const std::filesystem::path& root, ShelfOptions options);
  ~ShelfLook();
  ShelfLook(const ShelfLook&) = delete;
  ShelfLook& operator=(const ShelfLook&) = delete;

  // Once, first: the entries recalled.
  std::vector<ShelfEntry> Walk();
  // Reads the next file, its entries added to `found`; false when every
  // file had been read.
  bool Step(std::vector<ShelfEntry>& found);
  // Files read so far, of those the walk left to read.
  size_t files_read() const;
  size_t files_to_read() const;
  bool done() const { return files_read() == files_to_read(); }

 private:
  class Walker;
  std::filesystem::path root_;
  ShelfOptions options_;
  std::unique_ptr<Walker> walker_;
};

// The whole look, in the shelf's order.
std::vector<ShelfEntry> FindIssues(const std::filesystem::path& root,
                                   const ShelfOptions& options = {});

// The bytes of the issue that `entry` names, read again from its first,
// shown to `sink` in pieces; false when it could not be read whole (it is
// gone, changed into something else, or damaged).
bool ReadIssue(const ShelfEntry& entry, ByteSink& sink, const std::function<void()>& poll = {});

// The shelf's order (see above).
bool ShelfOrder(const ShelfEntry& a, const ShelfEntry& b);

}  // namespace velmora
