/*
 * Writes an archive file through libarchive's writer: the format is picked by name, each member
 * gets a header built from its type and then its bytes, and the archive is closed. The result is
 * true only if every step succeeded. Writing stops at the first member that fails, but the archive
 * is still closed and freed.
 */
#include "support/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

namespace velmora::testing {

bool WriteArchive(const std::filesystem::path& file, const std::string& format,
                  const std::vector<Member>& members) {
  archive* a = archive_write_new();
  bool ok = true;
  if (format == "zip") {
    ok = archive_write_set_format_zip(a) == ARCHIVE_OK;
  } else if (format == "7zip") {
    ok = archive_write_set_format_7zip(a) == ARCHIVE_OK;
  } else if (format == "tar" || format == "tar.gz") {
    ok = archive_write_set_format_pax_restricted(a) == ARCHIVE_OK;
    // The gzip filter is added only after the tar format was set successfully.
    if (format == "tar.gz") ok = ok && archive_write_add_filter_gzip(a) == ARCHIVE_OK;
  } else if (format == "cpio") {
    ok = archive_write_set_format_cpio_newc(a) == ARCHIVE_OK;
  } else {
    ok = false;
  }
  // The file is opened only if a format was set.
  ok = ok && archive_write_open_filename(a, file.c_str()) == ARCHIVE_OK;
  for (const Member& m : members) {
    // After one failure the remaining members are skipped.
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    // Every member gets 0644; directories override it with 0755 below.
    archive_entry_set_perm(e, 0644);
    switch (m.type) {
      case Member::Type::kFile:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case Member::Type::kSymlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.target.c_str());
        break;
      case Member::Type::kHardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.target.c_str());
        // A hard link is a regular entry that names its target and carries no bytes of its own.
        archive_entry_set_size(e, 0);
        break;
      case Member::Type::kDirectory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
    }
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    // Only files with contents write data, and a short write counts as a failure.
    if (ok && m.type == Member::Type::kFile && !m.data.empty())
      ok = archive_write_data(a, m.data.data(), m.data.size()) ==
           static_cast<la_ssize_t>(m.data.size());
    archive_entry_free(e);
  }
  // A failed close makes the result false even when every member was written.
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  archive_write_free(a);
  return ok;
}

}  // namespace velmora::testing
