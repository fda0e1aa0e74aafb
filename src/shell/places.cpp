/*
 * Reads and writes the kept-places text and the file that holds it. PlaceBook's constructor loads
 * the store's text and parses it into `places_`, noting this issue's entry; each Keep puts the new
 * place first, formats the whole list again and saves it. PlaceFile reaches its file only through
 * opened directory handles, so a link in place of the directory or the file fails the open.
 */
#include "shell/places.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "base/file_replacer.h"
#include "base/user_dirs.h"
#include "os/file.h"

namespace velmora {
namespace {

// The text is this header, the version number and a newline, then one line per place: issue in
// hex, then division_top, division, article and line in decimal.
constexpr std::string_view kHeader = "velmora places ";
constexpr int kVersion = 1;
// A text larger than this is no list of ours.
constexpr int64_t kLargestText = 1 << 20;

// Skips leading spaces, then moves `in` past the digits read; false when none are found or the
// value does not fit in T.
template <typename T>
bool Number(std::string_view& in, T& out, int base = 10) {
  while (!in.empty() && in.front() == ' ') in.remove_prefix(1);
  const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), out, base);
  if (ec != std::errc() || end == in.data()) return false;
  in.remove_prefix(static_cast<size_t>(end - in.data()));
  return true;
}

}  // namespace

PlacesText ParsePlaces(std::string_view text, std::vector<KeptPlace>& out) {
  out.clear();
  if (text.substr(0, kHeader.size()) != kHeader) return PlacesText::kDamaged;
  text.remove_prefix(kHeader.size());
  int version = 0;
  if (!Number(text, version) || version < 1) return PlacesText::kDamaged;
  // A newer version is told apart before its body is checked, so a later format is never taken as
  // damaged.
  if (version > kVersion) return PlacesText::kNewer;
  if (text.empty() || text.front() != '\n') return PlacesText::kDamaged;
  text.remove_prefix(1);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a last line cut short: not taken
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    KeptPlace p;
    // Any bad field, extra text on the line or out-of-range value throws away every place read so
    // far.
    if (!Number(line, p.issue, 16) || !Number(line, p.division_top) || !Number(line, p.division) ||
        !Number(line, p.article) || !Number(line, p.line) || !line.empty() || p.division_top < 1 ||
        p.division < 1 || p.article < 0 || p.line < 1) {
      out.clear();
      return PlacesText::kDamaged;
    }
    // Lines past kMaxKeptIssues are read and checked, but not kept.
    if (out.size() < kMaxKeptIssues) out.push_back(p);
  }
  return PlacesText::kRead;
}

std::string FormatPlaces(const std::vector<KeptPlace>& places) {
  std::string out(kHeader);
  out += std::to_string(kVersion);
  out += '\n';
  char line[96];
  for (const KeptPlace& p : places) {
    // The issue is padded to 16 hex digits, e.g. 0xab is written as 00000000000000ab.
    const int n = std::snprintf(line, sizeof line, "%016" PRIx64 " %d %d %d %d\n", p.issue,
                                static_cast<int>(p.division_top), static_cast<int>(p.division),
                                static_cast<int>(p.article), static_cast<int>(p.line));
    out.append(line, static_cast<size_t>(n));
  }
  return out;
}

// Removing every entry of the issue first keeps at most one entry per issue.
void PutFirst(std::vector<KeptPlace>& places, const KeptPlace& place) {
  places.erase(std::remove_if(places.begin(), places.end(),
                              [&place](const KeptPlace& p) { return p.issue == place.issue; }),
               places.end());
  places.insert(places.begin(), place);
  if (places.size() > kMaxKeptIssues) places.resize(kMaxKeptIssues);
}

std::optional<std::string> PlaceFile::Load() {
  os::Dir parent, dir;
  os::File file;
  os::Info info;
  if (os::OpenDir(dir_.parent_path(), parent) != 0 ||
      os::OpenDirAt(parent, dir_.filename().string(), dir) != 0 ||
      os::OpenAt(dir, kFileName, os::AtMode::kRead, file) != 0 || os::Stat(file, info) != 0 ||
      info.kind != os::Kind::kRegular || info.size > kLargestText)
    return std::nullopt;
  // Sized from Stat; a short read or an error stops the loop, and the text is cut to what was
  // read.
  std::string text(static_cast<size_t>(info.size), '\0');
  int64_t got = 0;
  while (got < info.size) {
    os::Error e = 0;
    const int64_t n = os::ReadAt(file, text.data() + got, text.size() - got, got, e);
    if (n <= 0) break;
    got += n;
  }
  text.resize(static_cast<size_t>(got));
  return text;
}

void PlaceFile::Save(std::string_view text) {
  std::error_code ec;
  // Failures here are not checked: the OpenDir and OpenDirAt below decide.
  std::filesystem::create_directories(dir_.parent_path(), ec);
  os::Dir parent, dir;
  if (os::OpenDir(dir_.parent_path(), parent) != 0) return;
  os::MakeDirAt(parent, dir_.filename().string());
  // Written only into the directory itself, never one that a link leads to.
  if (os::OpenDirAt(parent, dir_.filename().string(), dir) != 0) return;
  ReplaceFile(dir_ / kFileName, text);
}

std::optional<std::filesystem::path> StateDir(const char* (*env)(const char*)) {
  // LOCALAPPDATA: Windows, where HOME is seldom set.
  return UserDir(env, {{"XDG_STATE_HOME", ""}, {"HOME", ".local/state"}, {"LOCALAPPDATA", ""}});
}

PlaceBook::PlaceBook(PlaceStore* store, uint64_t issue) : store_(store), issue_(issue) {
  if (store_ == nullptr) return;
  const std::optional<std::string> text = store_->Load();
  if (!text) return;
  // A damaged text leaves `places_` empty, so the next Keep replaces it.
  if (ParsePlaces(*text, places_) == PlacesText::kNewer) {
    store_ = nullptr;  // not ours to change
    return;
  }
  // When an issue appears twice, the later entry wins.
  for (const KeptPlace& p : places_)
    if (p.issue == issue_) kept_ = p;
}

void PlaceBook::Keep(KeptPlace place) {
  if (store_ == nullptr) return;
  // Whatever issue the caller passes is replaced by the book's own.
  place.issue = issue_;
  kept_ = place;
  PutFirst(places_, place);
  store_->Save(FormatPlaces(places_));
}

}  // namespace velmora
