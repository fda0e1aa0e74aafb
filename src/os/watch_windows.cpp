/*
 * WatchTree here always falls back to polling through PollTree.
 */
#include "os/watch.h"

namespace velmora::os {

std::unique_ptr<TreeWatch> WatchTree(const std::filesystem::path& root) {
  return PollTree(root);
}

}  // namespace velmora::os
