/*
 * Searches every issue of a shelf for a query and shows the hits as a scrolling list, best first.
 * A ShelfSource feeds hits one Step at a time; the Scan here rereads one issue per Step through
 * SearchIssue. ShelfResults keeps at most kShelfSearchLimit hits, sorted by BetterHit. SearchShelf
 * alternates one Step with drawing and checks for a key without waiting until the source is
 * exhausted, then blocks on keys. ShelfHitRow builds each row from the issue's label, the hit's
 * subject and a window of the line around the match.
 */
#include "shelf/shelf_search.h"

#include <algorithm>

#include "screen/codes.h"
#include "screen/keys.h"
#include "screen/palette.h"
#include "screen/scroll_list.h"
#include "shelf/issue_summary.h"
#include "shelf/shelf_screen.h"

namespace velmora {
namespace {

// With these widths, the line's context gets 77 - 1 - 8 - 1 - 20 - 2 = 45 columns.
constexpr int kLabelColumns = 8, kSubjectColumns = 20;
// A row stops one column short of the window's edge (a character in the last
// column would take the cursor to the next row).
constexpr int kContextColumns = 77 - 1 - kLabelColumns - 1 - kSubjectColumns - 2;
// The number of characters kept before the match's start, where the line has that many.
constexpr int kContextBefore = 12;
constexpr const char* kSearchHelp =
    " Entr\x82"
    "e: lire   Echap: retour";

// Each issue read again, one a step.
class Scan final : public ShelfSource {
 public:
  // Only references are held, so the entries and the query must outlive the Scan that ScanShelf
  // returns.
  Scan(const std::vector<ShelfEntry>& entries, const ShelfQuery& query)
      : entries_(entries), query_(query) {}
  // With three entries, Step returns true, true, false; with none, it returns false at once
  // without searching.
  bool Step(const std::function<void(ShelfHit)>& hit) override {
    if (next_ >= entries_.size()) return false;
    ++next_;
    // next_ is raised first, so the issue number passed is 1-based: the first Step searches
    // entries_[0] as issue 1.
    SearchIssue(entries_[next_ - 1], static_cast<int32_t>(next_), query_, hit);
    return next_ < entries_.size();
  }
  // The count of issues already searched, which equals next_.
  int32_t Done() const override { return static_cast<int32_t>(next_); }

 private:
  const std::vector<ShelfEntry>& entries_;
  const ShelfQuery& query_;
  size_t next_ = 0;
};

}  // namespace

void SearchIssue(const ShelfEntry& entry, int32_t issue, const ShelfQuery& query,
                 const std::function<void(ShelfHit)>& hit) {
  // Hits are gathered here while the issue is read and passed on only after the read ends.
  std::vector<ShelfHit> found;
  ArticleLines lines([&](int32_t article, int32_t line, const Text& subject, const Text& text) {
    if (const std::optional<LineMatch> m = query.Match(text))
      found.push_back(ShelfHit{issue, article, line, *m, subject.str(), text.str()});
  });
  // RecordPieces assembles records from the byte pieces ReadIssue delivers, and each record goes
  // to ArticleLines.
  struct Records final : ByteSink {
    explicit Records(ArticleLines& l) : lines(l) {}
    void Bytes(const uint8_t* bytes, size_t size) override {
      pieces.Feed(bytes, size, [this](const Text& r) { lines.Record(r); });
    }
    ArticleLines& lines;
    RecordPieces pieces;
  } records(lines);
  (void)ReadIssue(entry, records);  // what could be read is searched
  // Only hits whose article number is at most lines.Count() are passed on.
  for (ShelfHit& h : found)
    if (h.article <= lines.Count()) hit(std::move(h));
}

// This is a strict ordering: a higher score comes first, then a lower issue, article and line, so
// two distinct hits compare equal only when all four keys match.
bool BetterHit(const ShelfHit& a, const ShelfHit& b) {
  if (a.match.score != b.match.score) return a.match.score > b.match.score;
  if (a.issue != b.issue) return a.issue < b.issue;
  if (a.article != b.article) return a.article < b.article;
  return a.line < b.line;
}

std::unique_ptr<ShelfSource> ScanShelf(const std::vector<ShelfEntry>& entries,
                                       const ShelfQuery& query) {
  return std::make_unique<Scan>(entries, query);
}

// Once the list is full, limited_ is set even when the new hit is dropped. A hit no better than
// the current last one is discarded; otherwise the last one makes room.
void ShelfResults::Add(ShelfHit hit) {
  if (static_cast<int32_t>(hits_.size()) == kShelfSearchLimit) {
    limited_ = true;
    if (!BetterHit(hit, hits_.back())) return;
    hits_.pop_back();
  }
  // upper_bound places the new hit after any equal ones, so equal hits keep the order they arrived
  // in.
  hits_.insert(std::upper_bound(hits_.begin(), hits_.end(), hit, BetterHit), std::move(hit));
}

Text ShelfHitRow(const ShelfEntry& issue, const ShelfHit& hit) {
  const auto padded = [](std::string_view s, int width) {
    std::string out(s.substr(0, static_cast<size_t>(width)));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
  };
  // Colour codes are removed from the line, the label and the subject, so the fixed widths count
  // only visible characters.
  const Text line = StripCodes(Text(hit.text));
  // For a match at 30 in a 100-character line, from = min(18, 55) = 18. For a match at 5, from =
  // max(0, -7) = 0. For a 40-character line, the upper bound is -5, so from is 0 and the whole
  // line shows.
  const int from =
      std::max(0, std::min(hit.match.first.start - kContextBefore, line.size() - kContextColumns));
  Text row(" ");
  row += padded(StripCodes(Text(issue.label)).view(), kLabelColumns);
  row += " ";
  row += padded(StripCodes(Text(hit.subject)).view(), kSubjectColumns);
  row += "  ";
  row += line.view().substr(static_cast<size_t>(from), kContextColumns);
  return row;
}

void SearchShelf(Console& con, Fader& fader, const std::vector<ShelfEntry>& entries,
                 const ShelfQuery& query,
                 const std::function<std::unique_ptr<ShelfSource>()>& make_source,
                 const std::function<Text(const ShelfHit&)>& open) {
  std::unique_ptr<ShelfSource> source = make_source();
  ShelfResults results;
  ListPos pos;
  bool over = false;
  Text fault;  // the last issue opened could not be read: until the next key
  const auto count = [&results] { return static_cast<int32_t>(results.hits().size()); };
  // List items are 1-based: item k shows hit k-1, and h.issue - 1 indexes the shelf entries.
  const RowWriter rows = BarRows(con, [&](int32_t k, bool) {
    const ShelfHit& h = results.hits()[static_cast<size_t>(k - 1)];
    return ShelfHitRow(entries[static_cast<size_t>(h.issue - 1)], h);
  });
  const auto draw_list = [&] {
    UseShelfList(con);
    con.ClearWindow();
    ScrollList(con, kShelfListRows, rows).Draw(pos, count());
  };
  // The status row shows, in this order of priority: an open fault, then progress while searching,
  // then the not-found note, then the help (with the limit note when hits were dropped).
  const auto status = [&] {
    if (!fault.empty()) {
      ShowShelfStatus(con, fault);
    } else if (!over) {
      // While files are still read, the issues to search are not all
      // known: the files read stand for what is left.
      const std::string files = source->FilesRead();
      ShowShelfStatus(con,
                      Text(" recherche en cours : " + std::to_string(source->Done()) +
                           (files.empty() ? "/" + std::to_string(entries.size()) + " num\x82ros"
                                          : " num\x82ros, " + files + " fichiers lus")));
    } else if (results.hits().empty()) {
      ShowShelfStatus(con, Text(" `0Fintrouvable`07   Echap: retour"));
    } else {
      Text line(results.limited() ? " les 1000 meilleurs  " : "");
      line += kSearchHelp;
      ShowShelfStatus(con, line);
    }
  };
  const auto draw = [&] {
    Text title("/ ");
    title += query.typed();
    DrawShelfFrame(con, title, CountOf(results.hits().size(), "r\x82sultat"));
    draw_list();
    status();
  };
  draw();
  // shown starts at 0 so the first Step draws the whole screen even without a hit. Afterwards it
  // is at least 1, so the full redraw depends only on the other conditions.
  size_t shown = 0;
  for (;;) {
    if (!over) {
      con.PollBreak();
      size_t before = results.hits().size();
      over = !source->Step([&results](ShelfHit h) { results.Add(std::move(h)); });
      // New hits, the limit or the end of the search redraw everything. Otherwise only the
      // progress in the status row changes.
      if (results.hits().size() != before || results.limited() || over || shown == 0) {
        draw();
        shown = results.hits().size() + 1;
      } else {
        status();
      }
      con.Present();
      // While the search runs, a turn without a waiting key goes straight to the next Step. Once
      // it is over, GetKey below waits.
      if (!over && !con.WaitForKey(0)) continue;
    }
    const uint8_t code = con.GetKey();
    // A fault message lasts only until the next key.
    if (!fault.empty()) {
      fault = Text();
      status();
    }
    // The list's window is made active before ListKey, so its moves draw inside it.
    UseShelfList(con);
    bool enter = code == key::kEnter;
    // An extended key's second byte is its scan code. A click on an item counts as Enter.
    if (code == key::kExtended) enter = ListKey(con, pos, count(), con.GetKey(), rows);
    // The range check makes Enter on an empty list do nothing.
    if (enter && pos.cur >= 1 && pos.cur <= count()) {
      const ShelfHit hit = results.hits()[static_cast<size_t>(pos.cur - 1)];
      // open returns the fault text, empty when the issue was read. The search screen is then
      // drawn again and faded back in.
      fault = open(hit);
      fader.FadeOut();
      draw();
      fader.FadeIn();
    } else if (code == key::kEscape) {
      return;
    }
  }
}

}  // namespace velmora
