// The program's own fixed texts, with their colour codes.
#pragma once

#include "base/version.h"

namespace velmora {

inline constexpr const char* kLoadingMessage =
    "`08[`0Fchargement en cours`08] `07veuillez patienter...";
inline constexpr const char* kMissingFileMessage = "`08[`0Cerreur`08] `07velmora.dat non trouve";
// A PATH that names no magazine: the prefix, PATH as given, the suffix.
inline constexpr const char* kNotFoundPrefix = "`08[`0Cerreur`08] `07";
inline constexpr const char* kNotFoundSuffix = " non trouve";
inline constexpr const char* kBanner =
    "`08[`0Fvelmora version " VELMORA_VERSION "`08] `07a reader for text-mode magazines`07";

}  // namespace velmora
