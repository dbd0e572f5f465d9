#pragma once
// The project information dialogs (physical project, VIP) and the comment
// dialog without their windows: the records OK writes back, the facts their
// static texts show, and the comment file beside the project (".ASC": the
// text as the edit holds it and one zero byte, at most 31999 characters).
// shell/ui/project_info_dialogs.h shows them. ui thread.
#include <cstdint>
#include <string>
#include <vector>

#include "model/project/projekt.h"
#include "shell/diagnostics.h"

// The objects of all tracks of a VIP; 0 for another project or none.
int CountVipObjects(ProjektInfo* projekt);

// The edits of the physical project dialog, in the order of pi_InfoTexts
// (name, comment, subject, keywords, software, engineer, technician,
// copyright, artist).
constexpr int kInfoTextEdits[kInfoTexts] = {308, 304, 305, 311, 312, 307, 310, 313, 306};

struct PhysInfoRecord {
  ProjektInfo* projekt = nullptr;
  std::string texts[kInfoTexts];
  int32_t readOnly = 0;  // box 262, hidden: the project's state passes through
};
// Each text: the project's own, else the one last confirmed for any project.
PhysInfoRecord FillPhysInfo(ProjektInfo* projekt);
// OK: every text replaced (also when empty), remembered as the new default;
// read-only on the project and every track; cleared on a read-only project,
// it stays read-only (its protection is never lifted here).
void ApplyPhysInfo(const PhysInfoRecord& r);
// The statics 252..259: name, folder, ranges, cursors, creation, last edit,
// size, disk size.
std::vector<DialogField> PhysInfoFields(ProjektInfo* projekt);

struct VipInfoRecord {
  ProjektInfo* projekt = nullptr;
  int32_t volumeStep = 0;    // radios 150..153: 0, -6, -12, -18 dB
  int32_t mono = 0;          // check 280 (hidden)
  int32_t lockRecorded = 0;  // check 284
};
VipInfoRecord FillVipInfo(ProjektInfo* vip);
void ApplyVipInfo(const VipInfoRecord& r);
// The statics 252..258 of the VIP dialog.
std::vector<DialogField> VipInfoFields(ProjektInfo* vip);
// The full paths of the open physical projects the VIP plays, sorted.
std::vector<std::string> VipUsedProjektPaths(ProjektInfo* vip);

// The comment file's most characters; the file holds one zero byte more.
constexpr int kCommentChars = 31999;
// The comment file of a project: its folder, its name with ".ASC".
std::string CommentFilePath(const ProjektInfo* projekt);
// "Comment text for <name>".
std::string CommentCaption(const ProjektInfo* projekt);

struct CommentRecord {
  ProjektInfo* projekt = nullptr;
  std::string text;          // what the file holds, up to its first zero byte
  bool fileFound = false;    // the edit is made read-only only with a file
  int32_t showOnStart = 0;   // check 261: PIF_SHOWCOMMENT
  int32_t readOnly = 0;      // check 262: PIF_COMMENTREADONLY
};
// Reads the comment file (found whatever the case of its name); a missing
// one gives an empty text without a message, a short read reports itself.
CommentRecord LoadComment(ProjektInfo* projekt);
// OK: the two flags; when the edit was modified, the file is written anew
// with editText (CR LF lines, at most 31999 characters) and a zero byte.
// The dialog's left and top are remembered for the next one.
void ApplyComment(const CommentRecord& r, bool modified, const std::string& editText, int left,
                  int top);
// Where the next comment dialog opens: where the last one was closed with OK.
void LastCommentPosition(int* left, int* top);
