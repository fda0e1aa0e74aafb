// How the program ends.  Ending is an exception that unwinds to the program's
// entry, which runs the exit handler once and hands the status to the caller,
// so tests can run the whole program in-process and see how it ended.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Where a failure happened, shown in the report as SSSS:OOOO: the subsystem
// (1 shell, 2 magazine file, 3 screen, 4 menus, 5 viewer, 6 line editor,
// 7 work directory) and the operation within it.
struct Place {
  uint16_t subsystem = 0;
  uint16_t operation = 0;
};

// Error numbers of the failure report, the classic run-time numbers.
namespace err {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadPastEnd = 100;  // a read that finds fewer than 256 bytes
inline constexpr int kDiskWrite = 101;    // a short write, a full disk
inline constexpr int kFileNotOpen = 103;
inline constexpr int kWriteProtected = 150;
inline constexpr int kGeneral = 162;
}  // namespace err

// A failed file operation: ends the program with `code` as its status.
struct FileFailure {
  int code;
  Place place;
};

// EndProgram(status): a normal end (0), a keyboard break (255), or a
// termination asked for by a signal (`quiet`: the terminal may be gone, so
// nothing is drawn and no fade is made).
struct ProgramEnd {
  int status;
  bool quiet = false;
};

[[noreturn]] inline void EndProgram(int status) { throw ProgramEnd{status}; }
[[noreturn]] inline void Fail(int code, Place place) { throw FileFailure{code, place}; }

// Maps an errno value to the report's error numbers.
int ErrorFromErrno(int e);

// "Runtime error NNN at SSSS:OOOO." followed by a line end.
std::string FailureReport(const FileFailure& f);

}  // namespace velmora
