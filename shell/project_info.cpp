/*
 * Moves project facts, texts and flags between a ProjektInfo and the records of the information
 * and comment dialogs. The Fill and Load functions build a record, the caller edits it, and the
 * matching Apply function writes it to the project the record points to, which must still exist
 * then. The Fields functions format read-only values as pairs of control id and text. g_info
 * carries the last confirmed texts and the comment dialog's position from one run of a dialog to
 * the next.
 */
#include "shell/project_info.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/project/reserved_projekts.h"
#include "model/project/scratch_projekts.h"
#include "model/projfile/comment_file.h"
#include "model/projfile/save_place.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "res/text.h"
#include "shell/document.h"
#include "shell/services/projekt_size.h"
#include "view/formats.h"

namespace {

// What the dialogs remember between their runs (not between program runs).
struct InfoDialogState {
  std::string defaults[kInfoTexts];
  int commentLeft = 0;
  int commentTop = 0;
};
InfoDialogState g_info;
void ResetInfoDialogState() { g_info = InfoDialogState{}; }
// Registers the reset during static initialisation, so a state reset also forgets the remembered
// texts and position.
const bool kRegistered = RegisterStateReset(&ResetInfoDialogState);

void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// The next entry is read after fn returns, so fn must not unlink or free the track it is given.
template <typename Fn>
void ForEachTrack(ProjektInfo* p, Fn fn) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) fn(t);
}

// Takes seconds since the epoch and shows local time. asctime_r needs at least 26 bytes and ends
// its text with a newline, which is removed for the dialog.
std::string TimeText(uint32_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  char buf[32] = "";
  struct tm local {};
  localtime_r(&t, &local);
  asctime_r(&local, buf);
  std::string s(buf);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string Decimal(int64_t v) { return std::to_string(v); }

}  // namespace

// Sums the object counts kept by the track lists, without walking the objects.
int CountVipObjects(ProjektInfo* projekt) {
  if (!projekt || projekt->pi_Kind != PROJEKT_VIRTUAL) return 0;
  int count = 0;
  ForEachTrack(projekt, [&count](SampleInfo* t) { count += t->si_Objects.count; });
  return count;
}

PhysInfoRecord FillPhysInfo(ProjektInfo* projekt) {
  PhysInfoRecord r;
  r.projekt = projekt;
  r.readOnly = (projekt->pi_Flags & PIF_READONLY) != 0;
  // Only an empty project text falls back to the remembered one. The fallback goes into the record
  // alone; the project gets it when ApplyPhysInfo runs.
  for (int i = 0; i < kInfoTexts; ++i)
    r.texts[i] = projekt->pi_InfoTexts[i].empty() ? g_info.defaults[i] : projekt->pi_InfoTexts[i];
  return r;
}

void ApplyPhysInfo(const PhysInfoRecord& r) {
  ProjektInfo* p = r.projekt;
  for (int i = 0; i < kInfoTexts; ++i) {
    p->pi_InfoTexts[i] = r.texts[i];
    // An empty text is remembered too, so clearing an edit and confirming also stops the old
    // default from coming back.
    g_info.defaults[i] = r.texts[i];
  }
  // The box is hidden, so the state passes through. A project is read-only
  // for a reason (its files' protection, another running copy's lock, a
  // place where its save cannot work) that no tick of a box takes away.
  const bool readOnly = r.readOnly || (p->pi_Flags & PIF_READONLY);
  SetBit(p->pi_Flags, PIF_READONLY, readOnly);
  // The tracks get the combined state, not r.readOnly: a project that was already read-only marks
  // all its tracks, and one that is not clears their bits.
  ForEachTrack(p, [readOnly](SampleInfo* t) { SetBit(t->si_TrackFlags, TRK_READONLY, readOnly); });
}

std::vector<DialogField> PhysInfoFields(ProjektInfo* p) {
  return {{252, p->pi_Name},
          {253, VisibleProjektDirectory(p->pi_Directory)},
          {254, Decimal(p->pi_Ranges.count)},
          {255, Decimal(p->pi_Cursors.count)},
          {256, TimeText(p->pi_CreationTime[0])},
          {257, TimeText(p->pi_CreationTime[1])},
          {258, FormatGroupedNumber(p->pi_Size)},
          {259, FormatGroupedNumber(GetProjektDiskSize(p))}};
}

// Filled by position, so the values must keep the order of VipInfoRecord's members.
VipInfoRecord FillVipInfo(ProjektInfo* vip) {
  return {vip, vip->pi_MixHeadroom, (vip->pi_Flags & PIF_MONO) != 0,
          (vip->pi_Flags & PIF_LOCKRECORDED) != 0};
}

void ApplyVipInfo(const VipInfoRecord& r) {
  r.projekt->pi_MixHeadroom = r.volumeStep;
  SetBit(r.projekt->pi_Flags, PIF_MONO, r.mono);
  SetBit(r.projekt->pi_Flags, PIF_LOCKRECORDED, r.lockRecorded);
}

// Shares the control ids of PhysInfoFields, but 258 holds the number of objects here instead of a
// size, and the folder is shown as stored.
std::vector<DialogField> VipInfoFields(ProjektInfo* vip) {
  return {{252, vip->pi_Name},
          {253, vip->pi_Directory},
          {255, Decimal(vip->pi_Cursors.count)},
          {254, Decimal(vip->pi_Ranges.count)},
          {258, Decimal(CountVipObjects(vip))},
          {256, TimeText(vip->pi_CreationTime[0])},
          {257, TimeText(vip->pi_CreationTime[1])}};
}

std::vector<std::string> VipUsedProjektPaths(ProjektInfo* vip) {
  std::vector<std::string> paths;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (VIPUsesProjekt(vip, p)) {
      std::string path;
      paths.push_back(BuildPathTo(p->pi_Directory, p->pi_Name, path));
    }
  // The sample base's list order says nothing to the user; sorting gives a stable list.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The extension is changed on a copy, so the project keeps its own name.
std::string CommentFilePath(const ProjektInfo* p) {
  std::string name = p->pi_Name;
  std::string path;
  return BuildPathTo(p->pi_Directory, SetExtASC(name, true), path);
}

std::string CommentCaption(const ProjektInfo* p) { return FillResText(61367, {p->pi_Name}); }

CommentRecord LoadComment(ProjektInfo* projekt) {
  CommentRecord r;
  r.projekt = projekt;
  r.showOnStart = (projekt->pi_Flags & PIF_SHOWCOMMENT) != 0;
  r.readOnly = (projekt->pi_Flags & PIF_COMMENTREADONLY) != 0;
  std::string path = CommentFilePath(projekt);
  HMMIO f = MyOpenFile(path, MMIO_READ, 0);
  if (!f) return r;
  // Set as soon as the file opens, so an empty or unreadable file still counts as found.
  r.fileFound = true;
  // A file written by other means may be longer than any comment: only the
  // first 31999 characters are read, and the text ends at a zero byte.
  const int64_t size = SeekFile(f, 0, SEEK_FROM_END);
  // A negative size from a failed seek becomes 0, and a file of 50000 bytes is read up to 31999.
  const int64_t want = std::clamp<int64_t>(size, 0, kCommentChars);
  std::string buffer(static_cast<size_t>(want), '\0');
  // Finding the size left the position at the end; without going back the read would get nothing.
  if (size > 0 && SeekFile(f, 0, SEEK_FROM_START) == 0) {
    const int64_t got = CheckedRead(f, buffer.data(), want, path, 1);
    // Cuts the buffer to what was read; a negative result counts as 0, as it would otherwise turn
    // into a huge size.
    buffer.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  } else {
    buffer.clear();
  }
  Close(f);
  // strlen stops at the first zero byte: "abc", a zero and "def" give "abc".
  r.text = buffer.substr(0, std::min(buffer.size(), std::strlen(buffer.c_str())));
  return r;
}

void ApplyComment(const CommentRecord& r, bool modified, const std::string& editText, int left,
                  int top) {
  SetBit(r.projekt->pi_Flags, PIF_SHOWCOMMENT, r.showOnStart);
  SetBit(r.projekt->pi_Flags, PIF_COMMENTREADONLY, r.readOnly);
  g_info.commentLeft = left;
  g_info.commentTop = top;
  // The flags and the position above are kept in any case; an unchanged text leaves the file
  // alone.
  if (!modified) return;
  // The comment is the project's: written only where the project may be,
  // never over another running copy's.
  const std::string text = editText.substr(0, kCommentChars);
  // size() + 1 takes in the zero that ends c_str(), so a text of 31999 characters makes 32000
  // bytes.
  WriteCommentFile(r.projekt, ProjektFilePath(r.projekt), CommentFilePath(r.projekt),
                   std::string(text.c_str(), text.size() + 1));
}

// Gives 0, 0 until a comment dialog has been applied, and again after a state reset.
void LastCommentPosition(int* left, int* top) {
  *left = g_info.commentLeft;
  *top = g_info.commentTop;
}
