// How one fuzz input becomes one run of the program: a data file and a key
// script.
//
// Input: two bytes (little-endian) giving the script's length K, K bytes of
// script, and the data file's bytes after them.  A script byte is a key byte,
// except for the escape 0xFF:
//   FF 00    a keyboard break        FF 01    a signal to end
//   FF 02 n  n quarter-seconds idle  FF FF    the key byte FF
//   FF 03    (first in the script) TEMP is there before the start, with a
//            file of the user's in it
// ('/' and '\' are dropped: a file name typed in the save prompt stays in
// the run's own directory.)  When the script runs out the headless back end
// ends the run as a break would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless.h"

namespace velmora::fuzz {

struct ProgramInput {
  std::string script;
  std::string data;
};

ProgramInput SplitInput(const uint8_t* bytes, size_t size);
// The script asks for a TEMP that is there before the start.
bool TempBefore(std::string_view script);
std::string JoinInput(std::string_view script, std::string_view data);

// Puts the script's keys, breaks and pauses into the headless keyboard.
void Feed(Headless& h, std::string_view script);

// Script pieces, for seeds.
std::string ScriptKey(uint8_t byte);
std::string ScriptExtended(uint8_t scan);
std::string ScriptBreak();
std::string ScriptTerminate();
std::string ScriptIdle(uint8_t quarters);
std::string ScriptTempBefore();

}  // namespace velmora::fuzz
