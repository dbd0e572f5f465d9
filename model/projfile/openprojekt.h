#pragma once
// Opening a file by its type as a project: sample files in place through the
// sound-file code, project files through the project-file reader; any other
// type is refused. ui thread.
#include <string>

#include "model/soundfile/openfile.h"

struct ProjektInfo;

// Opens a file as a physical project; null (after a message) when the file's
// type does not fit the kind. A project file goes to the project-file reader.
// With a target VIP the project opens minimised and is placed into the VIP.
ProjektInfo* OpenPhysProjektFile(const std::string& path, int show, int kind, int retryMessage,
                                 ProjektInfo* targetVip = nullptr);
// File > Import Sample: an older HD file in place, any other sound file
// through the sound-file importer.
ProjektInfo* ImportSample(const std::string& path, const std::string& directory, int ask, int show);
// Opens a VIP file of any generation; null (after 61270) for a file of another type.
ProjektInfo* OpenVIPFile(const std::string& path, int show);
