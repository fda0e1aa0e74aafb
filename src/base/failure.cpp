/*
 * Turns errno values into the failure report's classic error numbers, and formats the one-line
 * report that names the error and its place.
 */
#include "base/failure.h"

#include <cerrno>
#include <cstdio>

namespace velmora {

// Several errno values share one number; any value not listed here, including 0, becomes kGeneral
// (162).
int ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return err::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return err::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return err::kAccessDenied;
    case ENOSPC:
    case EFBIG:
      return err::kDiskWrite;
    case EROFS:
      return err::kWriteProtected;
    default:
      return err::kGeneral;
  }
}

std::string FailureReport(const FileFailure& f) {
  char buf[64];
  // code & 0xFF keeps at most three digits, so 64 bytes always suffice; for example, code 5 at {2,
  // 3} gives "Runtime error 005 at 0002:0003."
  std::snprintf(buf, sizeof buf, "Runtime error %03d at %04X:%04X.\n", f.code & 0xFF,
                static_cast<unsigned>(f.place.subsystem), static_cast<unsigned>(f.place.operation));
  return buf;
}

}  // namespace velmora
