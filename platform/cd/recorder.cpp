// The Dev... calls handed to the chosen backend, the failures' status, and
// the Red Book rules every backend shares.
#include "platform/cd/recorder.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/cd/backend.h"
#include "platform/textkit/textkit.h"
#include "platform/ui/messages.h"

namespace {

// Passes each recorder call to the image or the burning backend, chosen from the environment at
// every call, and keeps the last failure of each handle. Fail stores a code and a text under the
// handle, DevGetStatus and DevGetErrorText read them back, and a later call that returns 0 through
// Ok erases them. DevMapLetter searches the table that DevGetDevList filled, so the list must be
// fetched first. ApplyRedBookRules stands apart and corrects a layout in place.
struct Status {
  int code = 0;
  std::string text;
};

std::map<CdHandle, Status>& Statuses() {
  static std::map<CdHandle, Status> s;
  return s;
}

std::vector<CdDriveEntry>& Table() {
  static std::vector<CdDriveEntry> t;
  return t;
}

CdBackend& Backend() { return CdImageBackend() ? ImageCdBackend() : BurnCdBackend(); }

int Ok(CdHandle h, int result) {
  if (result == 0) Statuses().erase(h);
  return result;
}

}  // namespace

int Fail(CdHandle handle, int code, const std::string& text) {
  Statuses()[handle] = Status{code, text};
  // Returns -1 so that a caller can fail and return in one statement.
  return -1;
}

bool CdImageBackend() {
  const char* env = std::getenv("TESSAROVEN_CD");
  return env && std::strcmp(env, "image") == 0;
}

int DevSetIOParms(int, int, uint32_t) { return 0; }

int DevGetDevList(std::vector<CdDriveEntry>* table) {
  const int r = Backend().DevGetDevList(&Table());
  // After a failed listing no letter maps to a drive of an older list.
  if (r != 0) Table().clear();
  *table = Table();
  return r;
}

int DevMapLetter(char letter, std::string* device) {
  for (const CdDriveEntry& e : Table())
    if (e.letter == letter) {
      *device = e.device;
      return 0;
    }
  // There is no handle yet, so the failure is kept under -1.
  return Fail(-1, 2, std::string("no recorder is mapped to letter ") + letter);
}

int DevOpen(const std::string& device, CdHandle* handle) {
  *handle = -1;
  const int r = Backend().DevOpen(device, handle);
  // The number may have served an earlier handle, whose failure must not show here.
  if (r == 0) Statuses().erase(*handle);
  return r;
}
int DevClose(CdHandle h) {
  const int r = Backend().DevClose(h);
  Statuses().erase(h);
  return r;
}
int DevGetConf(CdHandle h, CdDevConf* c) { return Ok(h, Backend().DevGetConf(h, c)); }
int DevGetToc(CdHandle h, std::vector<CdDiscTrack>* t) { return Ok(h, Backend().DevGetToc(h, t)); }
int DevReOpen(CdHandle h, int mode, CdHandle* nh) { return Ok(h, Backend().DevReOpen(h, mode, nh)); }
int DevSetSpeed(CdHandle h, uint32_t speed, bool sim) { return Ok(h, Backend().DevSetSpeed(h, speed, sim)); }
int DevSetSession(CdHandle h, const CDLayout& l) { return Ok(h, Backend().DevSetSession(h, l)); }
int DevGetSession(CdHandle h, CDLayout* l) { return Ok(h, Backend().DevGetSession(h, l)); }
// This result and that of DevLSeek bypass Ok, so their success leaves an older failure stored.
int64_t DevWrite(CdHandle h, const uint8_t* d, size_t n) { return Backend().DevWrite(h, d, n); }
int64_t DevLSeek(CdHandle h, uint64_t n) { return Backend().DevLSeek(h, n); }
int DevCloseTrack(CdHandle h, int last) { return Ok(h, Backend().DevCloseTrack(h, last)); }
int DevFinalise(CdHandle h) { return Ok(h, Backend().DevFinalise(h)); }
int DevSelftest(CdHandle h) { return Ok(h, Backend().DevSelftest(h)); }

int DevGetStatus(CdHandle h) {
  auto it = Statuses().find(h);
  return it == Statuses().end() ? 0 : it->second.code;
}

std::string DevGetErrorText(CdHandle h) {
  auto it = Statuses().find(h);
  return it == Statuses().end() ? std::string() : it->second.text;
}

int DevPrintErrorMessage(CdHandle h, int type) {
  std::string text = DevGetErrorText(h);
  if (text.empty()) text = "unknown recorder error";
  text = "CD recorder: " + text;
  // Into the job's messages (its log, or a box while there is none); a box
  // of our own when it has none, or when the user is to choose.
  const bool heard = MsgCallbackCount() > 0;
  MsgPrint(kMsgError, 8006, 1, {text});
  // Type 5 needs the user's answer, so its box is shown even when the job's messages took the
  // text.
  if (heard && type != 5) return 0;
  MessageBoxRequest r;
  r.text = text;
  r.style = (type == 5 ? MB_RETRYCANCEL : MB_OK) | MB_ICONSTOP;
  r.caption = MsgCaptionText(3006);
  const int answer = ShowMessageBoxRequest(r);
  return type == 5 ? answer : 0;
}

void ApplyRedBookRules(CDLayout& l) {
  uint64_t needed = 0;
  for (int i = 0; i < l.trackCount && i < 99; ++i) {
    CdLayoutTrack& t = l.tracks[i];
    if (i == 0 && t.pause + t.extraPause < kCdMinFirstPause) {
      // Adds just what extraPause leaves short of the minimum. In changed, 2 marks the pause and 1
      // the length, so both give 3 on a track that had none.
      t.pause = kCdMinFirstPause - t.extraPause;
      t.changed |= 2;
    }
    if (t.length < kCdMinTrack) {
      t.length = kCdMinTrack;
      t.changed |= 1;
    }
    t.number = static_cast<uint8_t>(l.firstTrack + i);
    // Summed after the corrections and in 64 bits, so it cannot wrap before being capped below.
    needed += uint64_t{t.pause} + t.extraPause + t.length + t.lastExtra;
  }
  l.leadIn = kCdLeadIn;
  l.leadOut = kCdLeadOut;
  l.needed = static_cast<uint32_t>(std::min<uint64_t>(needed, 0xFFFFFFFFu));
}
