#include "workdir/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "base/text_tools.h"
#include "os/file.h"
#include "workdir/archive_writer.h"

namespace velmora {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
// How often a long read inside libarchive looks at the break.
constexpr std::chrono::milliseconds kPollEvery{4};

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// The archive's bytes as libarchive asks for them, read through the
// descriptor from an offset of this object's own (so a second pass starts
// again at the first byte).  A gzip stream is handed over inflated, each of
// its members checked against its trailer by zlib.  A break from `poll`
// cannot be thrown through libarchive: it is kept, the read fails, and the
// caller throws it again (Rethrow).
class Input {
 public:
  Input(const os::File& file, const std::function<void()>* poll) : file_(file), poll_(poll) {
    os::Info info;
    if (os::Stat(file, info) == 0) size_ = info.size;
    in_.resize(kBlockSize);
    uint8_t magic[3] = {};
    os::Error e = 0;
    gzip_ = os::ReadAt(file, magic, sizeof magic, 0, e) == 3 && magic[0] == 0x1f &&
            magic[1] == 0x8b && magic[2] == 8;
    if (gzip_) {
      out_.resize(kBlockSize);
      // 16 + 15: a gzip stream with the largest window; zlib checks each
      // member's CRC-32 and length at its end.
      gzip_ = inflateInit2(&z_, 16 + 15) == Z_OK;
      inflating_ = gzip_;
    }
    last_poll_ = std::chrono::steady_clock::now();
  }
  ~Input() {
    if (inflating_) inflateEnd(&z_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool seekable() const { return !gzip_; }

  la_ssize_t Read(archive* a, const void** buf) {
    if (!Poll(a)) return -1;
    return gzip_ ? Inflate(a, buf) : ReadPlain(a, buf);
  }

  la_int64_t Seek(la_int64_t offset, int whence) {
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos_ : size_;
    if (offset < 0 && -offset > base) return ARCHIVE_FATAL;
    pos_ = base + offset;
    return pos_;
  }

  la_int64_t Skip(la_int64_t request) {
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(request, size_ - pos_));
    pos_ += n;
    return n;
  }

  // Inflates what is left of a gzip stream, so that the trailers after the
  // archive's own end are checked too.  False on a fault.
  bool Drain(archive* a) {
    const void* buf = nullptr;
    while (gzip_ && !ended_) {
      if (Read(a, &buf) < 0) return false;
    }
    return !fault_;
  }

  // What went wrong in a read of this object's, when something did: a break
  // to throw again, a fault of the stream, a failure of the system.
  void Rethrow() const {
    if (thrown_) std::rethrow_exception(thrown_);
  }
  std::optional<ArchiveFault::Kind> fault() const { return fault_; }
  int system_error() const { return system_error_; }

 private:
  bool Poll(archive* a) {
    if (!poll_ || !*poll_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_poll_ < kPollEvery) return true;
    last_poll_ = now;
    try {
      (*poll_)();
    } catch (...) {
      thrown_ = std::current_exception();
      archive_set_error(a, EINTR, "interrupted");
      return false;
    }
    return true;
  }

  la_ssize_t Failed(archive* a, int error) {
    system_error_ = error;
    archive_set_error(a, error, "read error");
    return -1;
  }

  la_ssize_t ReadPlain(archive* a, const void** buf) {
    os::Error e = 0;
    const int64_t n = os::ReadAt(file_, in_.data(), in_.size(), pos_, e);
    if (n < 0) return Failed(a, e);
    pos_ += n;
    *buf = in_.data();
    return static_cast<la_ssize_t>(n);
  }

  // Input for zlib: false at the file's end.
  bool Refill(archive* a, bool& failed) {
    failed = false;
    if (z_.avail_in > 0) return true;
    os::Error e = 0;
    const int64_t n = os::ReadAt(file_, in_.data(), in_.size(), pos_, e);
    if (n < 0) {
      failed = true;
      Failed(a, e);
      return false;
    }
    pos_ += n;
    z_.next_in = in_.data();
    z_.avail_in = static_cast<uInt>(n);
    return n > 0;
  }

  // After a member of the stream: another one follows (its two magic bytes),
  // or the stream is over.  Bytes after the last member that begin no
  // member are not the archive's, as for gzip itself.
  bool NextMember(archive* a, bool& failed) {
    if (!Refill(a, failed)) return false;
    if (z_.avail_in < 2 && z_.next_in != in_.data()) {
      std::memmove(in_.data(), z_.next_in, z_.avail_in);
      z_.next_in = in_.data();
    }
    while (z_.avail_in < 2) {
      os::Error e = 0;
      const int64_t n =
          os::ReadAt(file_, in_.data() + z_.avail_in, in_.size() - z_.avail_in, pos_, e);
      if (n < 0) {
        failed = true;
        Failed(a, e);
        return false;
      }
      if (n == 0) return false;
      pos_ += n;
      z_.avail_in += static_cast<uInt>(n);
    }
    if (z_.next_in[0] != 0x1f || z_.next_in[1] != 0x8b) return false;
    return inflateReset(&z_) == Z_OK;
  }

  // Inflates until some bytes come out.  A fault ends the stream where it
  // is met, the bytes before it handed over: libarchive then finds the
  // archive cut there (or, after its last entry, nothing amiss), and the
  // caller asks fault() what it was.
  la_ssize_t Inflate(archive* a, const void** buf) {
    z_.next_out = out_.data();
    z_.avail_out = static_cast<uInt>(out_.size());
    while (z_.avail_out == out_.size() && !ended_) {
      bool failed = false;
      if (!Refill(a, failed)) {
        if (failed) return -1;
        Fault(ArchiveFault::kCutShort);
        break;
      }
      const int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        if (!NextMember(a, failed)) {
          if (failed) return -1;
          ended_ = true;
        }
      } else if (r == Z_MEM_ERROR) {
        return Failed(a, ENOMEM);
      } else if (r != Z_OK && r != Z_BUF_ERROR) {
        Fault(ArchiveFault::kDamaged);
      }
    }
    *buf = out_.data();
    return static_cast<la_ssize_t>(out_.size() - z_.avail_out);
  }

  void Fault(ArchiveFault::Kind kind) {
    fault_ = kind;
    ended_ = true;
  }

  const os::File& file_;
  const std::function<void()>* poll_;
  std::chrono::steady_clock::time_point last_poll_;
  int64_t size_ = 0, pos_ = 0;
  std::vector<uint8_t> in_, out_;
  bool gzip_ = false, inflating_ = false, ended_ = false;
  z_stream z_{};
  std::exception_ptr thrown_;
  std::optional<ArchiveFault::Kind> fault_;
  int system_error_ = 0;
};

la_ssize_t ReadCallback(archive* a, void* input, const void** buf) {
  return static_cast<Input*>(input)->Read(a, buf);
}
la_int64_t SeekCallback(archive*, void* input, la_int64_t offset, int whence) {
  return static_cast<Input*>(input)->Seek(offset, whence);
}
la_int64_t SkipCallback(archive*, void* input, la_int64_t request) {
  return static_cast<Input*>(input)->Skip(request);
}

// The formats and filters of archives that hold files.  Not mtree (its
// entries name files elsewhere on the disk), raw or empty (no archives),
// nor the filters that would run an outside program.  gzip is Input's.
ArchivePtr OpenArchive(Input& input) {
  ArchivePtr a(archive_read_new());
  if (!a) return nullptr;
  archive* r = a.get();
  archive_read_support_format_7zip(r);
  archive_read_support_format_ar(r);
  archive_read_support_format_cab(r);
  archive_read_support_format_cpio(r);
  archive_read_support_format_iso9660(r);
  archive_read_support_format_lha(r);
  archive_read_support_format_rar(r);
  archive_read_support_format_rar5(r);
  archive_read_support_format_tar(r);
  archive_read_support_format_warc(r);
  archive_read_support_format_xar(r);
  archive_read_support_format_zip(r);
  archive_read_support_filter_bzip2(r);
  archive_read_support_filter_compress(r);
  archive_read_support_filter_lz4(r);
  archive_read_support_filter_lzip(r);
  archive_read_support_filter_lzma(r);
  archive_read_support_filter_xz(r);
  archive_read_support_filter_zstd(r);
  archive_read_set_callback_data(r, &input);
  archive_read_set_read_callback(r, ReadCallback);
  if (input.seekable()) {
    archive_read_set_seek_callback(r, SeekCallback);
    archive_read_set_skip_callback(r, SkipCallback);
  }
  if (archive_read_open1(r) != ARCHIVE_OK) {
    input.Rethrow();
    return nullptr;
  }
  return a;
}

std::string LastComponent(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool IsMagazine(archive_entry* e) {
  const char* name = archive_entry_pathname(e);
  return name && archive_entry_filetype(e) == AE_IFREG && !archive_entry_hardlink(e) &&
         IsMagazineName(name) && StaysInside(name);
}

bool Says(const char* text, std::initializer_list<const char*> words) {
  const std::string t = text ? text : "";
  for (const char* w : words)
    if (t.find(w) != std::string::npos) return true;
  return false;
}

// Ends the unpacking after a failed read of the archive: a break that came
// meanwhile ends the program as it would anywhere; a failure of the system
// with its number; otherwise the archive is at fault, and the run says how.
[[noreturn]] void FailRead(archive* a, const Input& input, archive_entry* e, Place place) {
  input.Rethrow();
  if (input.fault()) throw ArchiveFault{*input.fault()};
  if (input.system_error() != 0) Fail(ErrorFromErrno(input.system_error()), place);
  const int error = archive_errno(a);
  if (error == ENOMEM) Fail(ErrorFromErrno(error), place);
  const char* why = archive_error_string(a);
  if ((e && archive_entry_is_data_encrypted(e)) || Says(why, {"ncrypt", "assphrase", "ecryption"}))
    throw ArchiveFault{ArchiveFault::kEncrypted};
  if (Says(why, {"runcat", "remature", "nexpected end", "nexpected EOF", "cut short"}))
    throw ArchiveFault{ArchiveFault::kCutShort};
  throw ArchiveFault{ArchiveFault::kDamaged};
}

// "#2", "#3"... after the later members of one name.
void Label(std::vector<ArchiveMember>& members) {
  for (size_t i = 0; i < members.size(); ++i) {
    int same = 1;
    for (size_t j = 0; j < i; ++j) same += members[j].name == members[i].name;
    members[i].label = members[i].name + (same > 1 ? "#" + std::to_string(same) : "");
  }
}

}  // namespace

bool IsMagazineName(const std::string& path) {
  return UpperAscii(LastComponent(path)) == kDataFileName;
}

bool StaysInside(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

const char* ArchiveFaultText(ArchiveFault::Kind kind) {
  switch (kind) {
    case ArchiveFault::kTooLarge:
      return " : le magazine de l'archive est trop grand";
    case ArchiveFault::kEncrypted:
      return " : l'archive est chiffree";
    case ArchiveFault::kCutShort:
      return " : l'archive est tronquee";
    case ArchiveFault::kDamaged:
      break;
  }
  return " : l'archive est endommagee";
}

ArchiveListing ListMagazines(const os::File& file) {
  ArchiveListing listing;
  Input input(file, nullptr);
  ArchivePtr a = OpenArchive(input);
  if (!a) return listing;
  archive_entry* e = nullptr;
  for (int64_t index = 0;; ++index) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // A file that no format can read from its first entry is no archive;
    // a damaged archive lists what could be read before the damage.
    if (r < ARCHIVE_WARN) break;
    listing.is_archive = true;
    if (IsMagazine(e)) listing.magazines.push_back({index, archive_entry_pathname(e), {}});
  }
  Label(listing.magazines);
  return listing;
}

bool UnpackMember(const os::File& archive_file, const ArchiveMember& member, WorkDir& dir,
                  const std::string& name, const std::function<void()>& poll, ByteSink* seen,
                  int64_t limit) {
  const Place place = workdir_place::kUnpack;
  Input input(archive_file, &poll);
  ArchivePtr a = OpenArchive(input);
  if (!a) Fail(err::kFileNotFound, place);
  archive_entry* e = nullptr;
  for (int64_t index = 0;; ++index) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF && !input.fault()) Fail(err::kFileNotFound, place);
    if (r < ARCHIVE_WARN || r == ARCHIVE_EOF) FailRead(a.get(), input, nullptr, place);
    if (index == member.index) break;
  }
  if (!IsMagazine(e) || member.name != archive_entry_pathname(e)) Fail(err::kFileNotFound, place);
  if (archive_entry_is_data_encrypted(e)) throw ArchiveFault{ArchiveFault::kEncrypted};
  // An archive can lie about a size: the declared one is refused here, what
  // the member holds as it is read.
  const la_int64_t length = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
  if (length > limit) throw ArchiveFault{ArchiveFault::kTooLarge};

  os::File file = dir.CreateFile(name, place);
  int failure = 0;
  std::optional<ArchiveFault> fault;
  bool whole = false;
  {
    // Unpacking here, writing on the writer's thread; a break from `poll`
    // stops the writer before the file is closed on the way out.
    ArchiveWriter writer(file, seen);
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a.get(), &block, &size, &offset);
      if (r == ARCHIVE_EOF) break;
      // A warning while the data is read is a CRC or a length that fails.
      if (r != ARCHIVE_OK) FailRead(a.get(), input, e, place);
      if (offset < 0 || static_cast<int64_t>(size) > limit ||
          offset > limit - static_cast<int64_t>(size)) {
        fault = ArchiveFault{ArchiveFault::kTooLarge};
        break;
      }
      if (!writer.Put(block, size, offset, poll)) break;  // Finish says why
      poll();
    }
    // A member that ends in a hole: the file still has its whole length.
    if (!fault) {
      if (const int error = writer.Finish(length, poll)) {
        failure = error == ENOSPC ? err::kDiskWrite : ErrorFromErrno(error);
      }
    }
    if (!fault && failure == 0 && length >= 0) {
      if (const os::Error error = os::Truncate(file, length)) failure = ErrorFromErrno(error);
    }
    whole = writer.ShownWhole();
  }
  if (const os::Error error = file.Close(); error != 0 && failure == 0) {
    failure = ErrorFromErrno(error);
  }
  if (fault) throw *fault;
  if (failure != 0) Fail(failure, place);
  // The rest of the archive, to its end: the checks of its last bytes (a
  // compressed stream's trailer) count as much as the member's own.
  for (;;) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) FailRead(a.get(), input, nullptr, place);
    poll();
  }
  if (!input.Drain(a.get()) || input.fault()) FailRead(a.get(), input, nullptr, place);
  return seen && whole;
}

}  // namespace velmora
