/*
 * Builds an IssueMap from a finished IssueScan, writes it as text with one item per line, and
 * parses that text back. Parsing checks every place the map names against the file's record count.
 * ParseMap reads the items in MapText's order through Lines, one expected name at a time, and
 * splits each item's words with Numbers. Any missing, extra or out-of-range item makes the whole
 * parse return nothing.
 */
#include "magazine/issue_map.h"

#include <charconv>
#include <cstring>

#include "magazine/fingerprint.h"
#include "magazine/layout.h"

namespace velmora {
namespace {

constexpr std::string_view kHead = "velmora-layout 1";

// An empty list gives the name and a newline alone, which ParseMap reads back as an empty list.
void AppendList(std::string& out, std::string_view name, const std::vector<int32_t>& list) {
  out += name;
  for (const int32_t v : list) {
    out += ' ';
    out += std::to_string(v);
  }
  out += '\n';
}

// The text's lines, read one at a time by their first word.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  // The next line's words after `name`, or nothing when the next line is
  // not that item.
  std::optional<std::string_view> Item(std::string_view name) {
    // A last line without its newline is never returned, so the final item must end in '\n', as
    // MapText's always does.
    const size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = rest_.substr(0, end);
    if (line.substr(0, name.size()) != name) return std::nullopt;
    line.remove_prefix(name.size());
    // A blank or the line's end must follow the name, so "index" does not match "indexes 3". The
    // words returned keep that leading blank, which Numbers requires.
    if (!line.empty() && line.front() != ' ') return std::nullopt;
    rest_.remove_prefix(end + 1);
    return line;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// The decimal numbers of `words`, each after one blank; nothing when a word
// is not one or there are more than `max`.
template <typename T>
std::optional<std::vector<T>> Numbers(std::string_view words, size_t max, int base = 10) {
  std::vector<T> out;
  while (!words.empty()) {
    // Each number follows exactly one blank, so a second blank, or text stuck to a number as in
    // "12x", fails on the next pass.
    if (words.front() != ' ' || out.size() == max) return std::nullopt;
    words.remove_prefix(1);
    T v{};
    // For a signed T, from_chars accepts a leading '-', which is how -1 entries come back. For an
    // unsigned T, it rejects one.
    const auto [end, ec] = std::from_chars(words.data(), words.data() + words.size(), v, base);
    if (ec != std::errc() || end == words.data()) return std::nullopt;
    out.push_back(v);
    words.remove_prefix(static_cast<size_t>(end - words.data()));
  }
  return out;
}

}  // namespace

IssueMap MapOf(const IssueScan& scan, uint64_t id) {
  IssueMap l;
  l.size = static_cast<int64_t>(scan.Records()) * Text::kRecordSize;
  l.id = id;
  for (const Section s : kSections) l.spans[static_cast<size_t>(s)] = scan.Of(s);
  l.count = scan.Count();
  l.index = scan.articles().Index();
  l.first = scan.articles().Firsts();
  return l;
}

uint64_t FingerprintOfBytes(std::string_view bytes) {
  // Bytes short of a whole record at the end are dropped by the division.
  const auto records = static_cast<int32_t>(bytes.size() / Text::kRecordSize);
  const auto record = [&bytes](int32_t n) {
    Text t;
    std::memcpy(t.record(), bytes.data() + static_cast<size_t>(n) * Text::kRecordSize,
                Text::kRecordSize);
    return t;
  };
  // With one record or none, second and last stay empty, as in Magazine::Fingerprint. With exactly
  // two records, both are record 1.
  const Text label = records > 0 ? record(0) : Text();
  const Text second = records > 1 ? record(1) : Text();
  const Text last = records > 1 ? record(records - 1) : Text();
  return IssueFingerprint(records, label, &second, &last);
}

std::string MapText(const IssueMap& l) {
  std::string out(kHead);
  out += "\nsize " + std::to_string(l.size) + "\n";
  char id[17];
  // Always writes 16 digits, zero padded and most significant first, taking four bits per digit
  // from bit 60 down.
  for (int i = 0; i < 16; ++i) id[i] = "0123456789abcdef"[(l.id >> (60 - 4 * i)) & 15];
  id[16] = '\0';
  out += "id ";
  out += id;
  out += '\n';
  for (const Section s : kSections) {
    const IssueScan::Span& span = l.Of(s);
    out += std::string(SectionName(s)) + " " + std::to_string(span.start) + " " +
           std::to_string(span.lines) + " " + (span.closed ? "1" : "0") + "\n";
  }
  out += "count " + std::to_string(l.count) + "\n";
  AppendList(out, "index", l.index);
  // ParseMap turns "first =" back into a copy of the index.
  if (l.first.size() == l.index.size() && l.first == l.index) {
    out += "first =\n";
  } else {
    AppendList(out, "first", l.first);
  }
  return out;
}

std::optional<IssueMap> ParseMap(std::string_view text) {
  Lines lines(text);
  IssueMap l;
  if (!lines.Item(kHead)) return std::nullopt;
  const auto one = [&lines]<typename T>(std::string_view name, T& into, int base = 10) {
    const std::optional<std::string_view> words = lines.Item(name);
    const std::optional<std::vector<T>> v = words ? Numbers<T>(*words, 1, base) : std::nullopt;
    if (!v || v->size() != 1) return false;
    into = (*v)[0];
    return true;
  };
  if (!one("size", l.size) || !one("id", l.id, 16)) return std::nullopt;
  // The size must hold at least one record, be whole records, and give a count that fits int32_t,
  // so Records() is exact.
  if (l.size < Text::kRecordSize || l.size % Text::kRecordSize != 0 ||
      l.size / Text::kRecordSize > INT32_MAX) {
    return std::nullopt;
  }
  const int32_t records = l.Records();
  const auto inside = [records](int32_t r) { return r >= 0 && r < records; };
  for (const Section s : kSections) {
    const std::optional<std::string_view> words = lines.Item(SectionName(s));
    const std::optional<std::vector<int32_t>> v =
        words ? Numbers<int32_t>(*words, 3) : std::nullopt;
    if (!v || v->size() != 3) return std::nullopt;
    IssueScan::Span& span = l.spans[static_cast<size_t>(s)];
    span = {(*v)[0], (*v)[1], (*v)[2] != 0};
    if ((*v)[2] != 0 && (*v)[2] != 1) return std::nullopt;
    // The triple -1 0 0 is a section that never came.
    if (span.start == -1 && span.lines == 0 && !span.closed) continue;
    // The lines and, when it has come, the end marker are records of the file.
    const int64_t last = int64_t{span.start} + span.lines + (span.closed && s != Section::kScreens);
    if (!inside(span.start) || span.lines < 0 || last >= records) return std::nullopt;
    if (s == Section::kScreens && span.lines > kScreenLines) return std::nullopt;
    // As in IssueScan::Feed, screens are closed exactly when all kScreenLines have come.
    if (s == Section::kScreens && span.closed != (span.lines == kScreenLines)) return std::nullopt;
  }
  if (!one("count", l.count) || l.count < 0 || l.count > kMaxArticles) return std::nullopt;
  const std::optional<std::string_view> index = lines.Item("index");
  const std::optional<std::string_view> first = lines.Item("first");
  if (!index || !first || !lines.AtEnd()) return std::nullopt;
  const std::optional<std::vector<int32_t>> in = Numbers<int32_t>(*index, kMaxArticles);
  if (!in) return std::nullopt;
  l.index = *in;
  // The words keep their leading blank, hence " =".
  if (*first == " =") {
    l.first = l.index;
  } else {
    const std::optional<std::vector<int32_t>> f = Numbers<int32_t>(*first, kMaxArticles);
    if (!f) return std::nullopt;
    l.first = *f;
  }
  for (const int32_t r : l.index) {
    if (!inside(r)) return std::nullopt;
  }
  // A first entry of -1 means the article has no block.
  for (const int32_t r : l.first) {
    if (r != -1 && !inside(r)) return std::nullopt;
  }
  return l;
}

}  // namespace velmora
