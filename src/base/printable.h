// Text from outside the program (an argument, a path, an archive's member
// names, an error's wording that quotes them) made safe to print on a
// terminal, on standard output or standard error, or on the screen: it can
// never move the cursor, change the terminal's state or start a sequence
// the terminal would read as a command.
//
// Masked, each as one "?": the C0 controls and DEL, the C1 controls U+0080
// to U+009F written in UTF-8 (U+009B begins a command on terminals that
// read C1), and every malformed UTF-8 sequence (a stray byte, a cut or
// overlong sequence, a surrogate).  Everything else is kept as it is, so
// the result is well-formed UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string Printable(std::string_view text);

// A name from outside the program (an argument, a file's name) as the
// screen can show it: Printable's text, each character in code page 437,
// "?" for those it lacks.
std::string PrintableCp437(std::string_view name);

}  // namespace velmora
