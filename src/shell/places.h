// The reader's place in each issue, kept between runs: the division menu's
// position, the last article opened and its highlighted line, for at most
// kMaxKeptIssues issues, the least recently read dropped first.  An issue is
// known by its content (Magazine::Fingerprint), so a copy moved, renamed or
// opened from an archive is the same issue.
//
// The list is a small text, read and written whole: by a file under the
// user's state directory on a terminal, in the browser's local storage on
// the web page.  Nothing here ever stops a run: a store that cannot be read
// or written, or a text that is damaged, is as if nothing were kept (a
// damaged text is replaced at the next write); a text from a newer version
// of the program is left alone for the whole run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr size_t kMaxKeptIssues = 1000;

struct KeptPlace {
  uint64_t issue = 0;
  int32_t division_top = 1, division = 1;
  int32_t article = 0;  // 0: none opened yet
  int32_t line = 1;
  friend bool operator==(const KeptPlace&, const KeptPlace&) = default;
};

// The text's forms: parsing gives the places, most recently read first.
enum class PlacesText { kRead, kDamaged, kNewer };
PlacesText ParsePlaces(std::string_view text, std::vector<KeptPlace>& out);
std::string FormatPlaces(const std::vector<KeptPlace>& places);
// `place` becomes the first, its issue's older entry gone, the list cut to
// kMaxKeptIssues.
void PutFirst(std::vector<KeptPlace>& places, const KeptPlace& place);

// Where the text is kept.
class PlaceStore {
 public:
  virtual ~PlaceStore() = default;
  // The text, or nothing when there is none or it cannot be read.
  virtual std::optional<std::string> Load() = 0;
  // Stores the text, silently doing nothing when it cannot.
  virtual void Save(std::string_view text) = 0;
};

// The file "places" in `dir`: the directory is made when it is missing (its
// parents too, as the user's state directory may not exist yet), the file
// written through FileReplacer.  The directory and the file are never used
// through a link: a link in their place is as if nothing were kept.
class PlaceFile final : public PlaceStore {
 public:
  explicit PlaceFile(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<std::string> Load() override;
  void Save(std::string_view text) override;
  std::filesystem::path FilePath() const { return dir_ / kFileName; }

  static constexpr const char* kFileName = "places";

 private:
  std::filesystem::path dir_;
};

// The directory for the reader's state: $XDG_STATE_HOME/velmora, or
// ~/.local/state/velmora ($HOME), or %LOCALAPPDATA%\velmora, or nothing
// when none is set (a relative one is not used).  `env` reads a variable.
std::optional<std::filesystem::path> StateDir(const char* (*env)(const char*));

// The places of one issue while the program runs.
class PlaceBook {
 public:
  // Reads the store (null: nothing kept this run).
  PlaceBook(PlaceStore* store, uint64_t issue);
  // This issue's place when one was kept.
  const std::optional<KeptPlace>& Kept() const { return kept_; }
  // Writes `place` as this issue's, first in the list.
  void Keep(KeptPlace place);

 private:
  PlaceStore* store_;
  uint64_t issue_;
  std::vector<KeptPlace> places_;
  std::optional<KeptPlace> kept_;
};

}  // namespace velmora
