// Small magazine sources for the tool's tests, and helpers to look at data
// files record by record.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "source_files.h"

namespace velmora::tool::testing {

// A small issue's sources: label "S1", two divisions, a quit label, three
// articles (one without body lines), screens with colour codes and a glyph
// outside ASCII.
MemorySourceFiles SmallSources();

// The texts of a data file's records, in order (bytes behind the texts left
// out); a last partial record as "tail:" and its bytes.
std::vector<std::string> RecordTexts(const std::string& bytes);

void WriteTree(const std::filesystem::path& dir, const MemorySourceFiles& files);

// Runs the tool with the arguments; fills the two outputs.
int RunCli(const std::vector<std::string>& args, std::string* out = nullptr,
           std::string* err = nullptr);

}  // namespace velmora::tool::testing
