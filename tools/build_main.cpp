// The magazine tool's `build` verb alone, which the build uses to make the
// sample issue: it needs about half of the tool's sources, so that `make run`
// starts the reader before the rest of the tool is compiled.
//
//   velmora_mag_build SOURCE_DIR -o FILE     (as `velmora-mag build`)
#include <iostream>
#include <string>
#include <vector>

#include "build.h"
#include "os/file.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
  velmora::PrepareProcess();
  const std::vector<std::string> args = velmora::os::Arguments(argc, argv);
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << "usage: velmora_mag_build SOURCE_DIR -o FILE\n"
                 "\n"
                 "Builds a magazine's data file from its sources, as `velmora-mag build`.\n";
    return 0;
  }
  return velmora::tool::BuildVerb(args, std::cout, std::cerr);
}
