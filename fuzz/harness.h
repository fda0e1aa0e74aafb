// What the fuzz targets that run the whole program share: a scratch
// directory for the process (its "tmp" is the runs' TMPDIR, where the
// checks can see the private work directories), the end of a failed check,
// a look at a directory's whole content, and the documented statuses.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velmora::fuzz {

// Made at the first call, removed when the process exits.
const std::filesystem::path& Root();
// Root()/tmp, which TMPDIR names.
std::filesystem::path PrivateRoot();

// Reports a failed check on standard error (after the target's name) and
// aborts, so that the fuzzer keeps the input.
[[noreturn]] void Die(const std::string& what);

std::string ReadAll(const std::filesystem::path& file);
// Everything under `dir` without following links: kind and content (a
// link's target, a regular file's bytes).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir);

// One of the exit statuses the README lists.
bool Documented(int status);
// Dies unless the run's status is documented and its report well-formed:
// "Runtime error NNN at SSSS:OOOO." exactly when it failed.  With
// `with_path`, status 2 may also be an end with a message of the program's
// own (a PATH that names no magazine, an archive refused), without report.
void CheckEnd(int status, const std::string& report, bool with_path);
std::string Trimmed(std::string s);

}  // namespace velmora::fuzz
