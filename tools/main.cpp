#include <iostream>
#include <string>
#include <vector>

#include "cli.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
  // A write past the file size limit or into a closed pipe fails with its
  // message instead of killing the tool half-way.
  velmora::PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  return velmora::tool::RunTool(args, std::cout, std::cerr);
}
