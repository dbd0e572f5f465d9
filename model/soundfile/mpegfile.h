#pragma once
// MPEG audio files: the export of a one-track project as MPEG Layer II, and
// the import of an MPEG audio stream (a bare stream, or a RIFF "WAVE" of
// format tag 0x50) into a 16-bit wave file opened in place as an HD project.
// ui thread.
#include <string>

struct ProjektInfo;

// File > Export Sample > MPEG: asks for the file name; 0 refused or
// cancelled, else WriteMpegFile's result.
int ExportMPEG(ProjektInfo* projekt);
// Codes the first track into path (through a temporary that replaces the
// file once the stream is finished): 1 written, 0 refused (a rate no MPEG
// stream has), failed or the encoder reported an error (the file as it was).
int WriteMpegFile(ProjektInfo* projekt, const std::string& path);
// Decodes the MPEG audio file into a wave file of a name the user chooses and
// opens it as an HD project: the project, or null (cancelled or failed, with
// the decoder and every file closed, and no wave left behind).
ProjektInfo* ImportMpegFile(const std::string& path);
