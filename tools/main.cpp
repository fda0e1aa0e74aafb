#include <string>
#include <vector>

#include "cli.h"
#include "os/file.h"
#include "os/text_stream.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
  // A write past the file size limit or into a closed pipe fails with its
  // message instead of killing the tool half-way.
  velmora::PrepareProcess();
  std::vector<std::string> args = velmora::os::Arguments(argc, argv);
  // Messages reach a console as its characters, a file or a pipe as UTF-8.
  velmora::os::TextStream out(stdout), err(stderr);
  return velmora::tool::RunTool(args, out, err);
}
