// The headless half of the browser test (browser_test.mjs): runs the reader
// on the headless back end with the same key events that the test gives the
// page, turned into key bytes by the same function as in the browser, and
// prints what the screen shows after each step and the files it saved.
//
//   velmora_web_reference DATAFILE < steps
//
// One step a line: its name, then its key events, all separated by tabs; a
// key event is a key value with "Control+" before it when Ctrl is held.
// Prints one JSON object: {"steps": {name: screen text}, "status": N,
// "final": screen text, "files": {name: bytes}}, every text and bytes in
// base64.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tool_args.h"
#include "platform/headless/headless.h"
#include "platform/web/web_keys.h"
#include "shell/program.h"
#include "web_page.h"

namespace {

namespace fs = std::filesystem;

// The texts go as base64 (no escaping to get wrong); the step and file
// names are plain ASCII.
std::string Json(const std::string& text) {
  std::string b64 = velmora::tool::Base64(text);
  std::erase(b64, '\n');
  return "\"" + b64 + "\"";
}

std::string Name(const std::string& name) {
  return "\"" + name + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  const velmora::ToolArgs args = velmora::ToolArgsOrExit(
      argc, argv,
      "usage: velmora_web_reference DATAFILE < STEPS\n"
      "\n"
      "Runs the reader on the headless back end on a copy of DATAFILE with the\n"
      "browser test's key steps and prints the screens as JSON.\n",
      {}, 1, 1);
  char tmpl[] = "/tmp/velmora-web-reference-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  fs::copy_file(args.operands[0], dir / "VELMORA.DAT");

  velmora::Headless headless;
  std::vector<std::string> names;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string name, key;
    if (!std::getline(fields, name, '\t') || name.empty()) continue;
    while (std::getline(fields, key, '\t')) {
      unsigned mods = 0;
      if (key.rfind("Control+", 0) == 0 && key.size() > 8) {
        mods = velmora::web_mod::kCtrl;
        key.erase(0, 8);
      }
      const std::string bytes = velmora::WebKeyBytes(key, mods);
      if (bytes == "\x03") {
        headless.Break();  // as the page's back end takes Ctrl-C
      } else {
        headless.Keys(bytes);
      }
    }
    headless.Snapshot(name);
    names.push_back(name);
  }
  const velmora::RunResult result = velmora::RunProgram(headless.platform(), dir);

  std::cout << "{\"steps\": {";
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string text =
        headless.HasSnapshot(names[i]) ? velmora::ScreenText(headless.SnapshotOf(names[i])) : "";
    std::cout << (i ? ",\n" : "\n") << Name(names[i]) << ": " << Json(text);
  }
  std::cout << "},\n\"status\": " << result.status
            << ",\n\"final\": " << Json(velmora::ScreenText(headless.Screen()))
            << ",\n\"files\": {";
  bool first = true;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "VELMORA.DAT" || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::cout << (first ? "\n" : ",\n") << Name(name) << ": " << Json(bytes.str());
    first = false;
  }
  std::cout << "}}\n";
  fs::remove_all(dir);
  return 0;
}
