#pragma once
// The choices of the format dialogs: the layout of a raw file to import, the
// byte order and sign of a raw export, the new bit resolution and the new
// sample layout of a project. The dialogs themselves are the services' (the
// core fills their members and reads them back). ui thread.
#include <cstdint>

// Dialog ids.
constexpr int IDD_SAVEINFORMAT = 147;
constexpr int IDD_BITRESOLUTION = 125;
constexpr int IDD_IMPORTFORMAT = 156;
constexpr int IDD_EXPORTBYTEORDER = 157;
constexpr int IDD_EXPORTSIGN = 1537;

// The last raw-import choice of this run: bits 0..13 the format index,
// IMPORT_STEREO, IMPORT_RAM (else HD). Starts at 0, never saved.
extern int32_t& ImportFormatWord;
constexpr int32_t IMPORT_STEREO = 0x8000;
constexpr int32_t IMPORT_RAM = 0x4000;
constexpr int32_t IMPORT_FORMAT_MASK = 0x3FFF;
// Format indexes of the import dialog.
constexpr int IMPORT_16LE = 0;
constexpr int IMPORT_16BE = 1;
constexpr int IMPORT_8UNSIGNED = 2;
constexpr int IMPORT_8SIGNED = 3;

// The new ImportFormatWord, or -1 on Cancel (the word stays as it was).
int AskImportFormat();
// 0 little endian, 1 big endian; -1 on Cancel.
int AskExportByteOrder();
// 0 unsigned (0...255), 1 signed (-128...127); -1 on Cancel.
int AskExport8BitSign();
// The bit count chosen in dialog 125, opened on the given one; -1 on Cancel.
int AskBitResolution(int bits);

// Sample layouts as Save in Format numbers them.
constexpr int LAYOUT_MONO = 0;
constexpr int LAYOUT_LR = 1;       // two mono tracks
constexpr int LAYOUT_STEREO = 2;   // one interleaved track
struct FormatColumn {
  int wave = 0;     // the wave flag (shown nowhere, passed through)
  int layout = -1;  // LAYOUT_*
  int storage = -1; // 0 RAM, 1 HD
};
// Dialog 147: the current format is shown and cannot be changed; the new one
// starts equal to it. False on Cancel.
bool AskSaveInFormat(const FormatColumn& current, FormatColumn* chosen);
