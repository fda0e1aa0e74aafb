// The program-wide state of one run: the console, the fades, the open
// magazine and the division menu's position.  One object per run, so tests
// can run the program many times in one process.
#pragma once

#include <cstdint>
#include <filesystem>

#include "magazine/magazine.h"
#include "screen/backend.h"
#include "screen/console.h"
#include "screen/palette.h"
#include "workdir/workdir.h"

namespace velmora {

struct Context {
  Context(Platform platform, std::filesystem::path base_dir)
      : con(platform), fader(con), mag(std::move(base_dir)) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Console con;
  Fader fader;
  Magazine mag;
  int32_t DivTop = 1;
  int32_t DivSel = 1;
  Text ChosenDivision;
  int32_t ChosenArticle = 0;
  bool handler_installed = false;

  const std::filesystem::path& base() const { return mag.base; }
};

// Fixed texts.
inline constexpr const char* kDataFileName = "VELMORA.DAT";
inline constexpr const char* kLoadingMessage =
    "`08[`0Fchargement en cours`08] `07veuillez patienter...";
inline constexpr const char* kMissingFileMessage = "`08[`0Cerreur`08] `07velmora.dat non trouve";
// A PATH that names no magazine: the prefix, PATH as given, the suffix.
inline constexpr const char* kNotFoundPrefix = "`08[`0Cerreur`08] `07";
inline constexpr const char* kNotFoundSuffix = " non trouve";
inline constexpr const char* kBanner =
    "`08[`0Fvelmora version 2.0b`08] `07a reader for text-mode magazines`07";

}  // namespace velmora
