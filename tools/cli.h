// The magazine tool's command line: the verbs build, check, unpack,
// export, import-ans and preview.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::tool {

// Runs the tool on its arguments (without the program name); returns the
// exit status.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
const char* HelpText();

}  // namespace velmora::tool
