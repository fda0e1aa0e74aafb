// The program's own fixed texts, with their colour codes.
#pragma once

namespace velmora {

inline constexpr const char* kLoadingMessage =
    "`08[`0Fchargement en cours`08] `07veuillez patienter...";
inline constexpr const char* kMissingFileMessage = "`08[`0Cerreur`08] `07velmora.dat non trouve";
// Another reader works in the directory: this one ends at once, with the
// status of an access denied.
inline constexpr const char* kBusyMessage =
    "`08[`0Cerreur`08] `07un autre lecteur utilise deja ce repertoire";
inline constexpr int kBusyStatus = 5;
inline constexpr const char* kBanner =
    "`08[`0Fvelmora version 2.0b`08] `07a reader for text-mode magazines`07";

}  // namespace velmora
