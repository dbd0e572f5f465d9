/*
 * Caches the list of CD drives and takes one drive through a write. GetCdDeviceList fills the
 * shared table that ChooseRecorder and CCDRecorder::Open search. A write runs Open, ReOpen,
 * SetSession, Write and at last EndWrite; ready_ and writing_ mark how far it has come, and
 * SetSession, Write and Seek fail without a device call when they come too early. What GetConf and
 * GetToc read is kept until a step that may change it.
 */
#include "cd/recorder.h"

#include "cd/services/dialogs.h"
#include "cd/services/status_window.h"
#include "model/state/state.h"
#include "platform/textkit/textkit.h"
#include "platform/ui/messages.h"
#include "shell/app.h"

namespace {

struct DriveTable {
  bool loaded = false;
  std::vector<CdDriveEntry> entries;
};
DriveTable gTable;

void ResetDriveTable() { gTable = {}; }
const bool kRegistered = RegisterStateReset(&ResetDriveTable);

// The status bar is optional: without one these helpers do nothing, and nothing counts as
// cancelled.
void Pump(CdStatusBar* bar) {
  if (bar) bar->PumpCDWriteMessages();
}
bool Cancelled(CdStatusBar* bar) { return bar && bar->Rules().Cancelled(); }
void Status(CdStatusBar* bar, int id) {
  if (!bar) return;
  bar->Rules().SetLineMessage(id, {});
  bar->Refresh();
}

}  // namespace

// ChooseRecorder's result points into the table and is invalid after this. An open CCDRecorder has
// its own copy of the entry.
void ResetCdDeviceList() { ResetDriveTable(); }

void SetCdIOParams() {
  // Our profile keeps what the user set; the keys are written back so that
  // they can be found there.
  WriteProfileLong("DeviceIO", "UseAspiWin", 1);
  const long polled = GetProfileLong("DeviceIO", "PolledScsiIO", 0);
  WriteProfileLong("DeviceIO", "PolledScsiIO", polled);
  long kb = GetProfileLong("DeviceIO", "MaxBufferMemKB", 3072);
  // Zero or less falls back to the default; 3072 KB reaches DevSetIOParms as 3145728 bytes.
  if (kb <= 0) kb = 3072;
  WriteProfileLong("DeviceIO", "MaxBufferMemKB", kb);
  DevSetIOParms(polled ? 1 : 0, 1, static_cast<uint32_t>(kb) * 1024);
}

const std::vector<CdDriveEntry>* GetCdDeviceList(CdStatusBar* bar) {
  if (gTable.loaded) return &gTable.entries;
  Status(bar, 8911);
  SetCdIOParams();
  // After a failure the table stays unloaded, so the next call scans again. An empty list without
  // an error counts as loaded.
  if (DevGetDevList(&gTable.entries) != 0) {
    DevPrintErrorMessage(-1, 2);
    gTable.entries.clear();
    return nullptr;
  }
  gTable.loaded = true;
  return &gTable.entries;
}

// A letter of -1 takes the first drive without a message, 0 lets the user choose when there are
// several, and any other value must match a drive. An index outside the table from the dialog
// gives null.
const CdDriveEntry* ChooseRecorder(CdStatusBar* bar, char letter) {
  const std::vector<CdDriveEntry>* t = GetCdDeviceList(bar);
  if (!t) return nullptr;
  if (letter == -1) return t->empty() ? nullptr : &t->front();
  if (letter != 0) {
    for (const CdDriveEntry& e : *t)
      if (e.letter == letter) return &e;
    return nullptr;
  }
  if (t->empty()) {
    MsgBoxById(MB_ICONEXCLAMATION, 3004, 8028, 1, {});
    return nullptr;
  }
  if (t->size() == 1) return &t->front();
  const int i = RunSelectCdDrive(*t);
  return i >= 0 && i < static_cast<int>(t->size()) ? &(*t)[static_cast<size_t>(i)] : nullptr;
}

bool CCDRecorder::Open(CdStatusBar* bar, char letter) {
  const std::vector<CdDriveEntry>* t = GetCdDeviceList(bar);
  if (!t) return false;
  for (const CdDriveEntry& e : *t)
    if (e.letter == letter) {
      entry_ = e;
      open_ = true;
      return OpenDevice(bar);
    }
  return false;
}

bool CCDRecorder::OpenDevice(CdStatusBar* bar) {
  Status(bar, 8902);
  SetCdIOParams();
  const long tao = GetProfileLong("DeviceIO", "AllowTaoRecording", 0);
  WriteProfileLong("DeviceIO", "AllowTaoRecording", tao);
  taoAllowed_ = tao != 0;
  // The handle goes back to -1 once closed, so a later Close does not close it again.
  auto fail = [&] {
    if (handle_ != -1) DevClose(handle_);
    handle_ = -1;
    open_ = false;
    return false;
  };
  Pump(bar);
  std::string device;
  if (Cancelled(bar)) return fail();
  if (DevMapLetter(entry_->letter, &device) != 0) {
    DevPrintErrorMessage(-1, 2);
    return fail();
  }
  Pump(bar);
  while (DevOpen(device, &handle_) != 0) {
    // The recorder's printer asks whether to try again.
    const int answer = DevPrintErrorMessage(-1, 5);
    // Set back because a failed DevOpen may have written to it, and fail would then close a handle
    // that was never opened.
    handle_ = -1;
    Pump(bar);
    if (answer != IDRETRY || Cancelled(bar)) return fail();
  }
  Pump(bar);
  // Reading the configuration is part of opening: a device that opens but does not answer this
  // counts as failed.
  if (Cancelled(bar) || !GetConf()) return fail();
  return true;
}

void CCDRecorder::Close() {
  if (handle_ != -1) DevClose(handle_);
  handle_ = -1;
  open_ = ready_ = writing_ = false;
  conf_.reset();
  toc_.reset();
}

const CdDevConf* CCDRecorder::GetConf() {
  if (conf_) return &conf_.value();
  if (handle_ == -1) return nullptr;
  CdDevConf c;
  if (DevGetConf(handle_, &c) != 0) {
    Print();
    return nullptr;
  }
  conf_ = c;
  // Tracks 1 to 12 give 12; a last track of 0 means there are none.
  trackCount_ = c.lastTrack ? c.lastTrack - c.firstTrack + 1 : 0;
  return &conf_.value();
}

const std::vector<CdDiscTrack>* CCDRecorder::GetToc() {
  if (toc_) return &toc_.value();
  if (!GetConf()) return nullptr;
  std::vector<CdDiscTrack> t;
  // A first failure is tried again at once without a message, and only the second one is shown.
  if (DevGetToc(handle_, &t) != 0 && DevGetToc(handle_, &t) != 0) {
    Print();
    return nullptr;
  }
  toc_ = std::move(t);
  return &toc_.value();
}

bool CCDRecorder::ReOpen(CdStatusBar* bar) {
  const CdDevConf* c = GetConf();
  if (!c) return false;
  // Without kCdCapDao the user has to agree, unless the profile already does. A yes is kept in
  // taoAllowed_ alone, so the next OpenDevice goes by the profile again.
  if (!(c->caps & kCdCapDao) && !taoAllowed_) {
    const std::string text = MsgFormat(8154, 2, {});
    MessageBoxRequest q;
    q.text = text;
    q.style = MB_YESNO | MB_ICONQUESTION;
    q.caption = MsgCaptionText(3008);
    if (ShowMessageBoxRequest(q) == IDYES) taoAllowed_ = true;
  }
  if ((c->caps & kCdCapDao) || taoAllowed_) {
    CdHandle nh = -1;
    if (DevReOpen(handle_, 2, &nh) != 0) {
      Print();
      open_ = false;
      return false;
    }
    // The reopened device has a new handle, and every later call must use that one.
    handle_ = nh;
    ready_ = true;
    return true;
  }
  (void)bar;
  MsgPrint(kMsgNotice, 8154, 1, {});
  return false;
}

bool CCDRecorder::SetSession(const CDLayout& layout, CDLayout* back) {
  if (!open_ || !ready_ || writing_) return false;
  // The layout is set and read back into the caller's copy; both must succeed before writing_ lets
  // Write and Seek through.
  if (DevSetSession(handle_, layout) != 0 || DevGetSession(handle_, back) != 0) {
    Print();
    return false;
  }
  writing_ = true;
  return true;
}

int64_t CCDRecorder::Write(const uint8_t* data, size_t n) {
  if (!writing_) return -1;
  const int64_t r = DevWrite(handle_, data, n);
  if (r < 0) Print();
  return r;
}

int64_t CCDRecorder::Seek(uint64_t n) {
  if (!writing_) return -1;
  const int64_t r = DevLSeek(handle_, n);
  if (r < 0) Print();
  return r;
}

bool CCDRecorder::CloseTrack() {
  if (DevCloseTrack(handle_, 1) != 0) {
    Print();
    return false;
  }
  return true;
}

bool CCDRecorder::Finalise() {
  if (DevFinalise(handle_) != 0) {
    Print();
    return false;
  }
  return true;
}

bool CCDRecorder::EndWrite() {
  if (ready_) {
    // The result is not looked at, so the reopen below is tried whatever state the write ended in.
    DevCloseTrack(handle_, 0);
    CdHandle nh = -1;
    if (DevReOpen(handle_, 0, &nh) != 0) {
      Print();
      open_ = false;
    } else {
      handle_ = nh;
    }
  }
  ready_ = writing_ = false;
  // Both describe the disc as it was before the write, so the next GetConf and GetToc ask the
  // device again.
  conf_.reset();
  toc_.reset();
  return open_;
}

bool CCDRecorder::Selftest() {
  const CdDevConf* c = GetConf();
  if (!c || !(c->caps & kCdCapSelftest)) return false;
  if (DevSelftest(handle_) != 0) {
    Print();
    return false;
  }
  return true;
}

bool CCDRecorder::SetSpeed(uint32_t speedFactor, bool simulate) {
  if (!GetConf()) return false;
  if (DevSetSpeed(handle_, speedFactor, simulate) != 0) {
    Print();
    return false;
  }
  // The kept configuration dates from before the new speed, so it is read again. A pointer from an
  // earlier GetConf must not be used across this call.
  conf_.reset();
  return GetConf() != nullptr;
}
