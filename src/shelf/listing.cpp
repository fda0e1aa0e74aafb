/*
 * Builds one tab-separated line per entry, in the order given.
 */
#include "shelf/listing.h"

#include "base/cp437.h"
#include "base/printable.h"
#include "base/text_tools.h"

namespace velmora {

std::string ShelfListing(const std::filesystem::path& base, const std::filesystem::path& given,
                         const std::vector<ShelfEntry>& found, bool to_terminal) {
  const auto name = [to_terminal](const std::string& bytes) {
    if (to_terminal) return Printable(bytes);
    std::string out = bytes;
    // Names pass as raw bytes for scripts, but these characters would break the line format.
    for (char& c : out)  // a line end or a tab in a name would cut its line
      if (c == '\n' || c == '\t' || c == '\r') c = '?';
    return out;
  };
  std::string out;
  for (const ShelfEntry& e : found) {
    std::filesystem::path path = e.path;
    // For example, with base /home/u and entry path /home/u/mags/x, the line shows mags/x.
    if (given.is_relative()) path = e.path.lexically_relative(base);
    out += name(path.string()) + "\t" + name(e.member) + "\t" +
           Printable(Cp437ToUtf8(StripCodes(Text(e.label)).view())) + "\n";
  }
  return out;
}

}  // namespace velmora
