#pragma once
// The CD-audio document: a table of contents loaded from its sealed file and
// written to as many discs as the user asks for, through the recorder, with
// the status window, the results window and the recording log; and the
// recorder's and the disc's information and the selftest. ui thread.
#include <cstdint>
#include <memory>
#include <string>

#include "cd/services/dialogs.h"
#include "cd/toc.h"

struct ProjektInfo;
class CdStatusBar;
class CCDRecorder;

// Loads the sealed TOC at path and writes it: 1 when the document was loaded
// and the write ran; 0 (after 61223 naming it) when the file does not open,
// 0 when it does not load or the render does not start.
int WriteCDFromTOC(ProjektInfo* projekt, const std::string& path);

class CCDaudioDoc {
 public:
  // The document's table from the sealed stream; false after the parser's
  // message (a table of fewer than two entries refused unless on the fly).
  bool Load(CTOCStream& stream);
  // The requested number of discs.
  void OnWriteCDR();
  // Whether the last OnWriteCDR failed: no disc written, or a disc written
  // with errors, without the user having cancelled.
  bool Failed() const { return failed_; }
  // Whether the user declined the last OnWriteCDR before a disc was tried
  // (Cancel at Recording Options or at the recorder's choice): nothing was
  // written, so nothing is reported finished.
  bool Declined() const { return declined_; }
  bool HasToc() const { return toc_ != nullptr; }
  CTOC* Toc() const { return toc_.get(); }
  void SetTitle(const std::string& title) { title_ = title; }
  // The loaded table's length in sectors (0 without one).
  uint32_t TocSectors() const;

 private:
  std::unique_ptr<CTOC> toc_;
  std::string title_;
  bool modified_ = false;
  bool failed_ = false;
  bool declined_ = false;
};

// Tools > CD > Show CDR Drive Informations, Show CDR Disc Informations; the
// selftest. Each gives 1.
int ShowCDRDriveInfo();
int ShowCDRDiscInfo(const CCDaudioDoc* doc = nullptr);
int RunCDRSelftest();

// The rules of the Recording Options dialog: its start from the recorder's
// configuration (null: none) and the caller's speed mask (-1 all).
RecordingOptions RecordingOptionsFor(const CdDevConf* conf, uint32_t callerMask);
// The texts of the Compact Disc Information dialog; tocSectors 0: no TOC.
DiscInfoTexts DiscInfoFor(const CdDriveEntry* entry, const CdDevConf* conf, const std::vector<CdDiscTrack>* tracks,
                          uint32_t tocSectors, bool haveToc);
// A line of the Select CD Drive list.
std::string SelectDriveLine(const CdDriveEntry& e);
