#include "workdir/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>

#include "os/file.h"
#include "workdir/archive_writer.h"

namespace velmora {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// The formats and filters of archives that hold files.  Not mtree (its
// entries name files elsewhere on the disk), raw or empty (no archives),
// nor the filters that would run an outside program.
ArchivePtr OpenArchive(const std::filesystem::path& file) {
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
  archive_read_support_filter_gzip(r);
  archive_read_support_filter_lz4(r);
  archive_read_support_filter_lzip(r);
  archive_read_support_filter_lzma(r);
  archive_read_support_filter_xz(r);
  archive_read_support_filter_zstd(r);
  if (archive_read_open_filename(r, file.c_str(), kBlockSize) != ARCHIVE_OK) return nullptr;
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

int ArchiveError(archive* a) {
  const int e = archive_errno(a);
  return e > 0 ? ErrorFromErrno(e) : err::kGeneral;
}

}  // namespace

bool IsMagazineName(const std::string& path) {
  std::string last = LastComponent(path);
  for (char& c : last)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return last == "VELMORA.DAT";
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

ArchiveListing ListMagazines(const std::filesystem::path& file) {
  ArchiveListing listing;
  ArchivePtr a = OpenArchive(file);
  if (!a) return listing;
  archive_entry* e = nullptr;
  for (int64_t index = 0;; ++index) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // A file that no format can read from its first entry is no archive;
    // a damaged archive lists what could be read before the damage.
    if (r < ARCHIVE_WARN) break;
    listing.is_archive = true;
    if (IsMagazine(e)) listing.magazines.push_back({index, archive_entry_pathname(e)});
  }
  return listing;
}

bool UnpackMember(const std::filesystem::path& path, const ArchiveMember& member, WorkDir& dir,
                  const std::string& name, const std::function<void()>& poll, ByteSink* seen) {
  const Place place = workdir_place::kUnpack;
  ArchivePtr a = OpenArchive(path);
  if (!a) Fail(err::kFileNotFound, place);
  archive_entry* e = nullptr;
  for (int64_t index = 0;; ++index) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) Fail(err::kFileNotFound, place);
    if (r < ARCHIVE_WARN) Fail(ArchiveError(a.get()), place);
    if (index == member.index) break;
  }
  if (!IsMagazine(e) || member.name != archive_entry_pathname(e)) Fail(err::kFileNotFound, place);

  os::File file = dir.CreateFile(name, place);
  int failure = 0;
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
      if (r < ARCHIVE_WARN) {
        failure = ArchiveError(a.get());
        break;
      }
      if (!writer.Put(block, size, offset, poll)) break;  // Finish says why
      poll();
    }
    // A member that ends in a hole: the file still has its whole length.
    const la_int64_t length = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
    if (failure == 0) {
      if (const int error = writer.Finish(length, poll)) {
        failure = error == ENOSPC ? err::kDiskWrite : ErrorFromErrno(error);
      }
    }
    if (failure == 0 && length >= 0) {
      if (const os::Error error = os::Truncate(file, length)) failure = ErrorFromErrno(error);
    }
    whole = writer.ShownWhole();
  }
  if (const os::Error error = file.Close(); error != 0 && failure == 0) {
    failure = ErrorFromErrno(error);
  }
  if (failure != 0) Fail(failure, place);
  return seen && whole;
}

}  // namespace velmora
