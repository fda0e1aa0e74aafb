// The program's own folder among the user's folders, found from the
// environment: the first of several variables that names an absolute path.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>

namespace velmora {

// A variable that may name the folder: its value, then `below` (empty for
// none), then the program's own "velmora".
struct UserDirRule {
  const char* variable;
  const char* below;
};

// The folder of the first rule whose variable is set to an absolute path,
// or nothing when none is (a relative one is not used).  `env` reads a
// variable.
std::optional<std::filesystem::path> UserDir(const char* (*env)(const char*),
                                             std::initializer_list<UserDirRule> rules);

}  // namespace velmora
