// The work files of a run, by name: what the magazine makes and reads
// besides its data file.  The run's work directory serves them; the
// magazine is handed this much of it and knows nothing of where they go.
#pragma once

#include <filesystem>

#include "os/file.h"

namespace velmora {

// The magazine's data file, the work directory beside it, and the work
// files in it: the language lines' copy and the viewer's page.
inline constexpr const char* kDataFileName = "VELMORA.DAT";
inline constexpr const char* kWorkDirName = "TEMP";
inline constexpr const char* kLanguageFileName = "LANGUAGE.DAT";
inline constexpr const char* kViewFileName = "VIEWFILE.DAT";

class WorkFiles {
 public:
  // Makes the work file `name`, or empties it; open for reading and writing.
  virtual os::File CreateWorkFile(const char* name) = 0;
  // Opens a work file that CreateWorkFile made, for reading.
  virtual os::File OpenWorkFile(const char* name) = 0;
  virtual std::filesystem::path WorkFilePath(const char* name) const = 0;
  // The directory that holds them.
  virtual const std::filesystem::path& WorkDirPath() const = 0;

 protected:
  ~WorkFiles() = default;
};

}  // namespace velmora
