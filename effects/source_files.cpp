/*
 * Finds the file that holds a project's audio and asks the user before an effect writes into it.
 * Both questions name that file through AudioFileOf, which rests on IsWaveOpenedInPlace. The waves
 * already told about are kept in TheToldWaves, and a state reset empties it.
 */
#include "effects/source_files.h"

#include <algorithm>
#include <set>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "res/text.h"

namespace {

constexpr int kMsgSourcesInPlace = 62520;
constexpr int kMsgCopyIntoWave = 62521;
constexpr int kCaptionOk = 62522;
constexpr int kCaptionDontTellAgain = 62523;
constexpr int kCaptionContinue = 61247;
constexpr int kCaptionCancel = 61368;

// The waves told about in this program run.
std::set<std::string> TheToldWaves;
void ResetTold() { TheToldWaves.clear(); }
const bool kRegistered = RegisterStateReset(&ResetTold);

}  // namespace

bool IsWaveOpenedInPlace(const ProjektInfo* p) {
  if (!p || p->pi_Kind != PROJEKT_PHYSICAL || !(p->pi_Mode & MEM_HD) || !(p->pi_Mode & MEM_WAVE)) return false;
  const SampleInfo* t = FirstEntry<SampleInfo>(&const_cast<ProjektInfo*>(p)->pi_Tracks.list);
  // Exactly one track counts, and its sample must name a file of its own; an empty list gives no
  // t.
  return t && t->si_Extension && !t->si_Extension->se_Path.empty() && p->pi_Tracks.count == 1;
}

std::string AudioFileOf(const ProjektInfo* p) {
  if (!p) return {};
  if (IsWaveOpenedInPlace(p))
    return FirstEntry<SampleInfo>(&const_cast<ProjektInfo*>(p)->pi_Tracks.list)->si_Extension->se_Path;
  return p->pi_Directory + p->pi_Name;
}

bool MayChangeSourcesInPlace(const std::vector<ProjektInfo*>& sources) {
  std::vector<std::string> files;
  for (const ProjektInfo* s : sources) {
    const std::string f = AudioFileOf(s);
    // Sources that share a file are named once, in the order they first appear; null sources give
    // an empty name and drop out.
    if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  }
  if (files.empty()) return true;
  std::string list;
  for (const std::string& f : files) list += (list.empty() ? "" : "\n") + f;
  return AskQuestion(FillResText(kMsgSourcesInPlace, {list}), kCaptionContinue, kCaptionCancel) == 1;
}

bool TellCopyGoesIntoWave(ProjektInfo* p) {
  if (!IsWaveOpenedInPlace(p) || (TheSettings.Flags2 & kCopyIntoWaveNoteOff)) return true;
  const std::string file = AudioFileOf(p);
  if (TheToldWaves.count(file)) return true;
  // Escape or closing the note is Cancel: the user's file stays as it is, and
  // the note comes again at the next run on it.
  switch (AskQuestion3(FillResText(kMsgCopyIntoWave, {file}), kCaptionOk, kCaptionCancel, kCaptionDontTellAgain)) {
    case IDOK:
      break;
    case IDIGNORE:
      TheSettings.Flags2 |= kCopyIntoWaveNoteOff;
      break;
    default:
      return false;
  }
  // Reached by OK and by the button that turns the note off, so a cancelled wave stays untold.
  TheToldWaves.insert(file);
  return true;
}
