#pragma once
// Tools > CD > Make CD: the TOC of the active project written by the chosen
// mode and handed to our own writer or to the user's CD program; the start
// offset, the outside program, CD Disc Options and the TOC text. ui thread.
#include <string>

struct ProjektInfo;

// 0 when refused, -1 otherwise.
int MakeCD(ProjektInfo* projekt);
void SetCDStartPause();
void RunExternalCDProgram(ProjektInfo* projekt);
void RunCDDiscOptions(ProjektInfo* projekt);
// The project's TOC file (the form "Flags" names) in the TOC text dialog.
void RunTOCTextDialog(ProjektInfo* projekt);
// The TOC text of a file: an ASCII TOC whole, a sealed one restored; empty
// when it does not read.
std::string ReadTocText(const std::string& path, bool sealed);
// The first track number typed into CD Disc Options: 1..99, else 1.
int DiscOptionsFirstTrack(const std::string& text);
// "TOC Printer" beside the program.
std::string TocPrinterPath();

// Make CD's remembered choice (for the program's run).
struct MakeCdState {
  int mode = 0;
  bool external = false;
};
MakeCdState& MakeCdMemory();
