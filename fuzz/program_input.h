// How one fuzz input becomes one run of the program: a data file and a key
// script.
//
// Input: two bytes (little-endian) giving the script's length K, K bytes of
// script, and the data file's bytes after them.  A script byte is a key byte,
// except for the escape 0xFF:
//   FF 00    a keyboard break        FF 01    a signal to end
//   FF 02 n  n quarter-seconds idle  FF FF    the key byte FF
//   FF 05 k c r  a pointer event: kind k % 4 (press, release, wheel up,
//            wheel down) on column c, row r
//   FF 03    (first in the script) TEMP is there before the start, with a
//            file of the user's in it
//   FF 04 s  (anywhere) hostile things placed before the start, inside the
//            run's directory; s is a set of bits (see PlaceBit)
//   FF 06    (anywhere) fades go step by step, as on a screen; without it
//            every fade is an instant change (as with --no-fades), which
//            spares most runs 64 frames a fade
// ('\' is dropped, and '/' from F2 to the next Enter or Escape: a file name
// typed in the save prompt stays in the run's own directory; elsewhere '/'
// is the search key.)  When the script runs out the headless back end
// ends the run as a break would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"

namespace velmora::fuzz {

struct ProgramInput {
  std::string script;
  std::string data;
};

ProgramInput SplitInput(const uint8_t* bytes, size_t size);
// The script asks for a TEMP that is there before the start.
bool TempBefore(std::string_view script);

// What FF 04 places.  "outside/" is a directory of victims beside the data
// file (files named as the work files among them): nothing in it may change.
enum PlaceBit : uint8_t {
  kTempLink = 1,        // TEMP is a link to outside/
  kLanguageLink = 2,    // TEMP/LANGUAGE.DAT is a link to outside/VICTIM
  kViewLink = 4,        // TEMP/VIEWFILE.DAT is a link to outside/VICTIM
  kLanguageFifo = 8,    // TEMP/LANGUAGE.DAT is a FIFO
  kViewFifo = 16,       // TEMP/VIEWFILE.DAT is a FIFO
  kSaveTraps = 32,      // LINK (to outside/VICTIM), DANGLE (to outside/NONE),
                        // PIPE (a FIFO) and DIR (a directory) as save names
  kLowerCaseData = 64,  // the data file is named velmora.dat
  kTempFifo = 128,      // TEMP is a FIFO
};
// Every bit that the script's FF 04 escapes ask for.
uint8_t Placed(std::string_view script);
// The script asks for fades step by step (FF 06).
bool StepFades(std::string_view script);
std::string JoinInput(std::string_view script, std::string_view data);

// Puts the script's keys, breaks and pauses into the headless keyboard.
void Feed(Headless& h, std::string_view script);

// Script pieces, for seeds.
std::string ScriptKey(uint8_t byte);
std::string ScriptExtended(uint8_t scan);
std::string ScriptBreak();
std::string ScriptTerminate();
std::string ScriptIdle(uint8_t quarters);
std::string ScriptPointer(PointerEvent::Kind kind, uint8_t col, uint8_t row);
std::string ScriptTempBefore();
std::string ScriptPlace(uint8_t bits);
std::string ScriptStepFades();

}  // namespace velmora::fuzz
