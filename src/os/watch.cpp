/*
 * Answers PollTree by comparing snapshots: Take walks the tree into a map of each regular file's
 * size and write time keyed by path, and Poll keeps the map from its previous question, replacing
 * it only when a fresh one differs.
 */
#include "os/watch.h"

#include <map>
#include <system_error>
#include <utility>

namespace velmora::os {
namespace {

// Each regular file's size and time of last change.
using Snapshot =
    std::map<std::filesystem::path, std::pair<uintmax_t, std::filesystem::file_time_type>>;

Snapshot Take(const std::filesystem::path& root) {
  Snapshot s;
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(
      root, std::filesystem::directory_options::skip_permission_denied, ec);
  // Denied directories are skipped and any other error ends the walk, so an unreadable root yields
  // an empty snapshot, not an exception.
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    s[it->path()] = {it->file_size(e), it->last_write_time(e)};
  }
  return s;
}

class Poll : public TreeWatch {
 public:
  // last_ is declared after root_, so root_ already holds the moved path when Take reads it.
  explicit Poll(std::filesystem::path root) : root_(std::move(root)), last_(Take(root_)) {}
  bool Changed() override {
    Snapshot now = Take(root_);
    if (now == last_) return false;
    last_ = std::move(now);
    return true;
  }

 private:
  std::filesystem::path root_;
  Snapshot last_;
};

}  // namespace

std::unique_ptr<TreeWatch> PollTree(const std::filesystem::path& root) {
  return std::make_unique<Poll>(root);
}

}  // namespace velmora::os
