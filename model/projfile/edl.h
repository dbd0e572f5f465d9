#pragma once
// EDL files ("D-Eroruv Audio Project File Format Version 1.0"): a VIP's
// objects as rows of sample positions over a table of source files, written
// for video editing systems and read back into a new VIP. ui thread.
#include <cstdint>
#include <string>

#include "platform/file/file.h"

struct ProjektInfo;

// File > Save Project as EDL..: 1 written (or a file error after the
// dialog), 0 cancelled or not a VIP.
int SaveProjektAsEDL(ProjektInfo* vip);
// Writes the EDL of a VIP. A source kept in a wave file is named by that
// file; one kept in channel files or in memory by its project file (which
// the reader opens as a project), and the user is told which. 1, or 0
// after a short write.
int WriteEDL(ProjektInfo* vip, HMMIO file, const std::string& path);
// The value in decimal preceded by blanks to the width (never cut).
std::string FormatRightAligned(int64_t value, int width);

// File > Open Project > EDL...: the file dialog, then the reader.
void ImportEDL();
// Builds a new VIP from an open EDL file (fileName gives the VIP's name),
// opening its sources; 1 also when nothing was created.
int ImportEDL(HMMIO file, const std::string& fileName);
