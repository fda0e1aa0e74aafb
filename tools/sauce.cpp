/*
 * Reads and writes the trailer of an art file. `SplitArtFile` treats the last 128 bytes as the
 * record when they start with the five-byte id, decodes fields at fixed offsets with `Field` and
 * `Little`, looks for a "COMNT" block just before the record, and finally trims the art by the
 * recorded file size. `SauceTrailer` goes the other way with `PutField` and `PutLittle`, producing
 * ^Z, an optional comment block and the record. The helpers share no state.
 */
#include "sauce.h"

#include <algorithm>

namespace velmora::tool {
namespace {

// Reading compares only its first five bytes; writing puts out all seven.
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr char kEndOfFile = 0x1A;

// Field offsets inside the record.
constexpr size_t kTitleAt = 7, kTitleSize = 35;
constexpr size_t kAuthorAt = 42, kAuthorSize = 20;
constexpr size_t kGroupAt = 62, kGroupSize = 20;
constexpr size_t kDateAt = 82, kDateSize = 8;
constexpr size_t kFileSizeAt = 90;
constexpr size_t kDataTypeAt = 94, kFileTypeAt = 95;
constexpr size_t kWidthAt = 96, kHeightAt = 98;
// Bytes 100-103 are never read here, and `SauceTrailer` leaves them zero.
constexpr size_t kCommentsAt = 104, kFlagsAt = 105;
constexpr size_t kFontAt = 106, kFontSize = 22;

// Trims trailing blanks and zero bytes only; leading ones stay. For example, "title  \0" becomes
// "title".
std::string Field(std::string_view record, size_t at, size_t size) {
  std::string_view f = record.substr(at, size);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
  return std::string(f);
}

// Builds the value from the highest byte down. For example, bytes 0x50 0x00 at `kWidthAt` give 80.
uint32_t Little(std::string_view record, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(record[at + i]);
  return v;
}

// Text longer than `size` is cut silently; shorter text is padded with `pad`.
void PutField(std::string& record, size_t at, size_t size, std::string_view text, char pad) {
  for (size_t i = 0; i < size; ++i) record[at + i] = i < text.size() ? text[i] : pad;
}

// Low byte first: 80 in 2 bytes becomes 0x50, 0x00. Bits above `bytes` are dropped.
void PutLittle(std::string& record, size_t at, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) record[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

ArtFile SplitArtFile(std::string_view file) {
  ArtFile out{file, std::nullopt};
  // A file shorter than the record is all art, with no trailer.
  if (file.size() < kSauceSize) return out;
  const std::string_view record = file.substr(file.size() - kSauceSize);
  // Version "00" is the only one there is; an older writer's other digits
  // are taken the same.
  if (record.substr(0, 5) != kSauceId.substr(0, 5)) return out;
  Sauce s;
  s.title = Field(record, kTitleAt, kTitleSize);
  s.author = Field(record, kAuthorAt, kAuthorSize);
  s.group = Field(record, kGroupAt, kGroupSize);
  s.date = Field(record, kDateAt, kDateSize);
  s.file_size = Little(record, kFileSizeAt, 4);
  s.data_type = static_cast<uint8_t>(record[kDataTypeAt]);
  s.file_type = static_cast<uint8_t>(record[kFileTypeAt]);
  s.width = static_cast<uint16_t>(Little(record, kWidthAt, 2));
  s.height = static_cast<uint16_t>(Little(record, kHeightAt, 2));
  s.flags = static_cast<uint8_t>(record[kFlagsAt]);
  s.font = Field(record, kFontAt, kFontSize);
  // `end` starts at the record and moves back past the comments and then to the file size.
  size_t end = file.size() - kSauceSize;
  // A single byte, so 0-255 comment lines.
  const size_t lines = static_cast<uint8_t>(record[kCommentsAt]);
  // The id plus 64 bytes a line; for example, 2 lines take 5 + 128 = 133 bytes.
  const size_t block = kCommentId.size() + lines * kSauceCommentSize;
  // The block must fit before the record and start with "COMNT"; otherwise no comments are read
  // and the art runs up to the record, ^Z included.
  if (lines > 0 && block <= end && file.substr(end - block, kCommentId.size()) == kCommentId) {
    const std::string_view comments = file.substr(end - block + kCommentId.size());
    for (size_t i = 0; i < lines; ++i)
      s.comments.push_back(Field(comments, i * kSauceCommentSize, kSauceCommentSize));
    end -= block;
  }
  // The file size cuts the art where it is no larger than what precedes the
  // trailer; a wrong one (zero, or past the trailer) is ignored.
  if (s.file_size > 0 && s.file_size <= end) end = s.file_size;
  out.art = file.substr(0, end);
  out.sauce = std::move(s);
  return out;
}

std::string SauceTrailer(const Sauce& s) {
  std::string out(1, kEndOfFile);
  // Capped at 255 because the count is stored in one byte; any further comments are dropped.
  const size_t lines = std::min<size_t>(s.comments.size(), 255);
  if (lines > 0) {
    out += kCommentId;
    for (size_t i = 0; i < lines; ++i) {
      // Each line is padded with blanks to 64 bytes, and longer ones are cut.
      std::string line(kSauceCommentSize, ' ');
      PutField(line, 0, kSauceCommentSize, s.comments[i], ' ');
      out += line;
    }
  }
  // Zero-filled, so bytes that no field sets stay zero.
  std::string record(kSauceSize, '\0');
  PutField(record, 0, kSauceId.size(), kSauceId, ' ');
  PutField(record, kTitleAt, kTitleSize, s.title, ' ');
  PutField(record, kAuthorAt, kAuthorSize, s.author, ' ');
  PutField(record, kGroupAt, kGroupSize, s.group, ' ');
  PutField(record, kDateAt, kDateSize, s.date, ' ');
  PutLittle(record, kFileSizeAt, 4, s.file_size);
  record[kDataTypeAt] = static_cast<char>(s.data_type);
  record[kFileTypeAt] = static_cast<char>(s.file_type);
  PutLittle(record, kWidthAt, 2, s.width);
  PutLittle(record, kHeightAt, 2, s.height);
  // The same capped count as the block written above, so `SplitArtFile` finds the block where the
  // count says it is.
  record[kCommentsAt] = static_cast<char>(lines);
  record[kFlagsAt] = static_cast<char>(s.flags);
  // Unlike the other texts, the font name is padded with zero bytes.
  PutField(record, kFontAt, kFontSize, s.font, '\0');
  return out + record;
}

}  // namespace velmora::tool
