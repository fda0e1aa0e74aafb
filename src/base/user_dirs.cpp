/*
 * Tries the rules in order and returns the first variable whose value is absolute, joined with the
 * rule's subfolder and "velmora"; unset, empty or relative values are skipped.
 */
#include "base/user_dirs.h"

#include "os/file.h"

namespace velmora {

std::optional<std::filesystem::path> UserDir(const char* (*env)(const char*),
                                             std::initializer_list<UserDirRule> rules) {
  for (const UserDirRule& rule : rules) {
    const char* value = env(rule.variable);
    if (value == nullptr || *value == '\0') continue;
    const std::filesystem::path dir = os::PathOf(value);
    if (!dir.is_absolute()) continue;
    std::filesystem::path below(rule.below);
    return dir / below.make_preferred() / "velmora";
  }
  return std::nullopt;
}

}  // namespace velmora
