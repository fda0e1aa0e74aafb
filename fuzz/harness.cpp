#include "harness.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace velmora::fuzz {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::fflush(stderr);
  std::error_code ec;
  fs::remove_all(Root(), ec);  // the input itself is kept by the fuzzer
  std::abort();
}

namespace {

// Where the scratch directory goes: $TMPDIR when set, else the memory file
// system when there is one, else /tmp.  Every input makes, writes, syncs
// and removes a few files and directories: on a disk's file system that was
// a third of the program target's time.
fs::path ScratchParent() {
  const char* tmpdir = std::getenv("TMPDIR");
  if ((!tmpdir || !*tmpdir) && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

}  // namespace

// The scratch directory of this process, removed at its exit.
const fs::path& Root() {
  static const fs::path* root = [] {
    std::string templ = (ScratchParent() / "velmora-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) {
      std::perror("fuzz: cannot make a scratch directory");
      std::abort();
    }
    // The run's private work directories go in here, where the checks can
    // see them.
    const fs::path tmp = fs::path(templ) / "tmp";
    std::error_code ec;
    if (!fs::create_directory(tmp, ec) || ::setenv("TMPDIR", tmp.c_str(), 1) != 0) {
      std::perror("fuzz: cannot make a temporary directory");
      std::abort();
    }
    return new fs::path(templ);  // kept until after the exit hook below
  }();
  static const bool hooked = std::atexit([] {
                               std::error_code ec;
                               fs::remove_all(*root, ec);
                             }) == 0;
  (void)hooked;
  return *root;
}

// Where the runs' private work directories go ($TMPDIR).
fs::path PrivateRoot() {
  return Root() / "tmp";
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> Snapshot(const fs::path& dir, const fs::path& unread) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string rel = p.lexically_relative(dir).string();
    const fs::file_status st = fs::symlink_status(p, ec);
    if (fs::is_symlink(st)) {
      out[rel] = "link " + fs::read_symlink(p, ec).string();
    } else if (fs::is_regular_file(st)) {
      out[rel] = p == unread ? "file (not read)" : "file " + ReadAll(p);
    } else if (fs::is_directory(st)) {
      out[rel] = "dir";
    } else {
      out[rel] = "other " + std::to_string(static_cast<int>(st.type()));
    }
  }
  return out;
}

bool Documented(int status) {
  static const std::set<int> kStatuses = {0, 2, 3, 4, 5, 100, 101, 103, 150, 162, 255};
  return kStatuses.count(status) > 0;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void CheckEnd(int status, const std::string& report, bool with_path) {
  if (!Documented(status)) Die("undocumented status " + std::to_string(status));
  const bool failed = status != 0 && status != 255 && !(with_path && status == 2 && report.empty());
  if (failed) {
    char want[32];
    std::snprintf(want, sizeof want, "Runtime error %03d at ", status);
    if (report.rfind(want, 0) != 0 || report.size() != 32 || report.back() != '\n')
      Die("malformed report for status " + std::to_string(status) + ": " + report);
  } else if (!report.empty()) {
    Die("a report for status " + std::to_string(status) + ": " + report);
  }
}

}  // namespace velmora::fuzz
