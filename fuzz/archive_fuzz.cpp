// The whole program on the headless back end, given an archive as PATH.
//
// Each input makes one archive (tar, pax with sparse members, ZIP, stored
// or encrypted, cpio, tar.gz) of a few members: each a file, a link, a hard
// link or a folder, under a name from a small set of good and hostile ones,
// with its bytes, and for the sparse kind a declared size and a hole from a
// table that reaches far past what a magazine may be; the archive may then
// be damaged (a byte changed) or cut.  The reader runs on it in a fresh
// directory, its private work directories under a TMPDIR of its own, until
// its few keys run out and a break ends it.  Whatever the input, the run
// must end within a bounded time, with a documented status (a well-formed
// report exactly when it failed), nothing in its directory changed or
// added, no private work directory left, and the screen handed back
// restored.
//
// The input: a format byte, a damage byte and two bytes of where, a count
// of members, then for each member a kind byte, a size byte, two bytes of
// length and that many bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "shell/program.h"
#include "support/archives.h"

namespace fs = std::filesystem;
using velmora::fuzz::CheckEnd;
using velmora::fuzz::Die;
using velmora::fuzz::PrivateRoot;
using velmora::fuzz::ReadAll;
using velmora::fuzz::Root;
using velmora::fuzz::Snapshot;
using velmora::fuzz::Trimmed;
using velmora::testing::Member;
using velmora::testing::SparsePiece;

namespace {

// Reads the input from the front; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  std::string Take(size_t n) {
    n = std::min(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

const char* const kFormats[] = {"tar",           "sparse", "zip",    "zip-stored",
                                "zip-encrypted", "cpio",   "tar.gz", "7zip"};
const char* const kNames[] = {"VELMORA.DAT",      "issue/velmora.dat",      "../VELMORA.DAT",
                              "/tmp/VELMORA.DAT", "a\\..\\..\\VELMORA.DAT", "x/VELMORA.DAT",
                              "README",           "\x1b[2J/VELMORA.DAT"};
// Sizes and holes of the sparse kind: small, across a slot of the writer,
// at and past the largest member the reader takes, and absurd.
const int64_t kFar[] = {0,
                        1000,
                        int64_t{1} << 20,
                        (int64_t{64} << 10) + 3,
                        int64_t{256} << 20,
                        int64_t{1} << 30,
                        int64_t{200} << 30,
                        int64_t{1} << 62};

// The archive's bytes, or empty when the writer refused the members.
std::string MakeArchive(Bytes& in, const fs::path& scratch) {
  const std::string format = kFormats[in.Byte() % 8];
  const uint8_t damage = in.Byte();
  const size_t where = in.Byte() | (size_t{in.Byte()} << 8);
  const int count = 1 + in.Byte() % 4;
  std::vector<Member> members;
  std::string sparse;
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = in.Byte();
    const uint8_t size = in.Byte();
    const size_t length = in.Byte() | (size_t{in.Byte()} << 8);
    const std::string name = kNames[(kind >> 2) % 8];
    std::string data = in.Take(length);
    if (format == "sparse") {
      // One member: its bytes, then one more at a hole's end; a size declared.
      if (i > 0) continue;
      const int64_t hole = kFar[size % 8], declared = kFar[(size >> 3) % 8];
      std::vector<SparsePiece> pieces = {{0, data}};
      if (hole > static_cast<int64_t>(data.size())) pieces.push_back({hole, "x"});
      sparse = velmora::testing::SparseTar(
          name, (size & 0x40) ? declared : hole + (hole > 0 ? 1 : int64_t(data.size())), pieces);
      continue;
    }
    switch (kind & 3) {
      case 0:
        members.emplace_back(name, std::move(data));
        break;
      case 1:
        members.push_back(Member::Link(name, "../outside/VICTIM"));
        break;
      case 2:
        members.push_back(Member::Link(name, kNames[size % 8], Member::Type::kHardlink));
        break;
      default:
        members.push_back(Member::Directory(name));
        break;
    }
  }
  std::string bytes = sparse;
  if (format != "sparse") {
    const fs::path file = scratch / "made";
    if (!velmora::testing::WriteArchive(file, format, members)) return {};
    bytes = ReadAll(file);
    fs::remove(file);
  }
  if (!bytes.empty()) {
    if ((damage & 3) == 1) bytes[where % bytes.size()] ^= static_cast<char>(damage | 1);
    if ((damage & 3) == 2) bytes.resize(where % bytes.size());
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = Root() / "run", outside = Root() / "outside";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::remove_all(outside, ec);
  if (!fs::create_directory(dir, ec) || !fs::create_directory(outside, ec))
    Die("cannot make the run directory");
  std::ofstream(outside / "VICTIM", std::ios::binary) << "a victim's bytes\n";
  Bytes in(data, size);
  const std::string archive = MakeArchive(in, Root());
  if (archive.empty()) return 0;
  {
    std::ofstream out(dir / "issue", std::ios::binary);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    if (!out) Die("cannot write the archive");
  }
  const std::map<std::string, std::string> before = Snapshot(dir), victims = Snapshot(outside);

  velmora::Headless h;
  // The title, the menu, a division's list, an article; then the break.
  const uint8_t keys = in.Byte() % 5;
  for (uint8_t k = 0; k < keys; ++k) h.Key(k == 0 ? 'x' : velmora::key::kEnter);
  velmora::RunOptions options;
  options.base_dir = dir;
  options.path = "issue";
  options.no_fades = true;  // the archive is what is tried here, not the fades
  velmora::RunResult r;
  // Processor time, which a busy machine does not stretch; a run that waits
  // for ever is libFuzzer's -timeout to catch.
  const std::clock_t start = std::clock();
  try {
    r = velmora::RunProgram(h.platform(), options);
  } catch (const std::exception& e) {
    Die(std::string("the run escaped with an exception: ") + e.what());
  } catch (...) {
    Die("the run escaped with an unknown exception");
  }
  if (std::clock() - start > 5 * CLOCKS_PER_SEC)
    Die("the run took more than 5 s of processor time");

  CheckEnd(r.status, r.report, true);
  if (Snapshot(dir) != before) Die("the run's directory changed");
  if (Snapshot(outside) != victims) Die("a file outside the run's directory changed");
  if (!fs::is_empty(PrivateRoot(), ec) || ec) Die("a private work directory is left behind");
  const std::string end = "\nstatus " + std::to_string(r.status) + ", report \"" + r.report +
                          "\", last screen:\n" + velmora::ScreenText(h.Screen());
  if (!h.Released()) Die("the display was not released" + end);
  const velmora::ScreenModel& m = h.Screen();
  if (!m.cursor_visible) Die("the cursor is left hidden" + end);
  if (m.palette != velmora::DefaultPalette()) Die("the palette is not restored" + end);
  // An archive of several magazines ends before the screen is touched.
  if (r.listing.empty() && Trimmed(velmora::RowText(m, 1)).rfind("[velmora version", 0) != 0)
    Die("no banner on row 1 at the end" + end);
  return 0;
}
