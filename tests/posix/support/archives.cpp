/*
 * Builds archive files for tests. WriteArchive hands a list of members to libarchive in a format
 * chosen by name and reports whether every step succeeded. SparseTar builds a tar image by hand
 * instead: a pax extended header holding GNU sparse keys, then the packed data. It uses the local
 * helpers TarHeader, Padded and PaxRecord.
 */
#include "support/archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace velmora::testing {

bool WriteArchive(const std::filesystem::path& file, const std::string& format,
                  const std::vector<Member>& members) {
  archive* a = archive_write_new();
  bool ok = true;
  // Each format name maps to libarchive setup calls. An unknown name leaves ok false, so nothing
  // is opened or written, but the handle is still closed and freed below.
  if (format == "zip") {
    ok = archive_write_set_format_zip(a) == ARCHIVE_OK;
  } else if (format == "7zip") {
    ok = archive_write_set_format_7zip(a) == ARCHIVE_OK;
  } else if (format == "tar" || format == "tar.gz") {
    ok = archive_write_set_format_pax_restricted(a) == ARCHIVE_OK;
    if (format == "tar.gz") ok = ok && archive_write_add_filter_gzip(a) == ARCHIVE_OK;
  } else if (format == "zip-stored") {
    ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
         archive_write_set_options(a, "zip:compression=store") == ARCHIVE_OK;
  } else if (format == "zip-encrypted") {
    ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
         archive_write_set_options(a, "zip:encryption=traditional") == ARCHIVE_OK &&
         archive_write_set_passphrase(a, "secret") == ARCHIVE_OK;
  } else if (format == "cpio") {
    ok = archive_write_set_format_cpio_newc(a) == ARCHIVE_OK;
  } else {
    ok = false;
  }
  ok = ok && archive_write_open_filename(a, file.c_str()) == ARCHIVE_OK;
  for (const Member& m : members) {
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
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
      // A hard link is written as a regular entry that names its target, with size 0 so no data
      // follows it.
      case Member::Type::kHardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.target.c_str());
        archive_entry_set_size(e, 0);
        break;
      case Member::Type::kDirectory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
    }
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    // Only non-empty regular files carry data, and a short write counts as a failure.
    if (ok && m.type == Member::Type::kFile && !m.data.empty())
      ok = archive_write_data(a, m.data.data(), m.data.size()) ==
           static_cast<la_ssize_t>(m.data.size());
    archive_entry_free(e);
  }
  // Close runs even after a failure, and its result can still turn ok false, since it finishes the
  // archive.
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  archive_write_free(a);
  return ok;
}

namespace {

// One 512-byte ustar header block.
std::string TarHeader(const std::string& name, char type, int64_t size) {
  std::string h(512, '\0');
  // At most 99 name bytes are copied, so the 100-byte name field keeps a terminating NUL.
  std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 99));
  std::snprintf(h.data() + 100, 8, "%07o", 0644);
  std::snprintf(h.data() + 108, 8, "%07o", 0);
  std::snprintf(h.data() + 116, 8, "%07o", 0);
  std::snprintf(h.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size));
  std::snprintf(h.data() + 136, 12, "%011o", 0);
  // The checksum field counts as eight spaces while the sum is taken. Afterwards it holds six
  // octal digits, the NUL that snprintf writes, and a space.
  std::memset(h.data() + 148, ' ', 8);
  h[156] = type;
  std::memcpy(h.data() + 257,
              "ustar\0"
              "00",
              8);
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::snprintf(h.data() + 148, 8, "%06o", sum);
  h[155] = ' ';
  return h;
}

std::string Padded(std::string s) {
  // Rounds up to whole 512-byte blocks: 600 bytes become 1024, 512 stay 512, and an empty string
  // stays empty.
  s.resize((s.size() + 511) / 512 * 512, '\0');
  return s;
}

// "LEN key=value\n", LEN counting itself.
std::string PaxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  // LEN counts its own digits, so it is searched upward from the body's length plus one. For the
  // 5-byte body " a=b\n", 6 fits at once; a 9-byte body fails at 10 (2+9=11) and settles on 11.
  size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) ++len;
  return std::to_string(len) + body;
}

}  // namespace

std::string SparseTar(const std::string& name, int64_t size,
                      const std::vector<SparsePiece>& pieces) {
  // The map lists offset,length pairs joined by commas, and the data holds only the pieces' bytes
  // back to back; the gaps between pieces are not stored.
  std::string map, data;
  for (const SparsePiece& p : pieces) {
    if (!map.empty()) map += ",";
    map += std::to_string(p.offset) + "," + std::to_string(p.bytes.size());
    data += p.bytes;
  }
  const std::string pax = PaxRecord("GNU.sparse.major", "0") + PaxRecord("GNU.sparse.minor", "1") +
                          PaxRecord("GNU.sparse.name", name) +
                          PaxRecord("GNU.sparse.size", std::to_string(size)) +
                          PaxRecord("GNU.sparse.numblocks", std::to_string(pieces.size())) +
                          PaxRecord("GNU.sparse.map", map);
  // The pax header entry comes first. The member follows, with the packed data as its stored size
  // while GNU.sparse.size gives the full size, and two zero blocks end the archive.
  std::string out = TarHeader("PaxHeaders/x", 'x', static_cast<int64_t>(pax.size())) + Padded(pax);
  out += TarHeader(name, '0', static_cast<int64_t>(data.size())) + Padded(data);
  out += std::string(1024, '\0');
  return out;
}

}  // namespace velmora::testing
