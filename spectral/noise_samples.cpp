/*
 * Prepares what a noise reduction dialog needs before it opens: it clears a leftover preview,
 * lists the projects that can serve as noise and turns a list entry back into a project. Entries
 * are bare names, so FindNoiseSample looks the project up anew instead of keeping a pointer. The
 * blank entry stands for no sample, in the list as in the lookup.
 */
#include "spectral/noise_samples.h"

#include <algorithm>
#include <cctype>

#include "effects/preview.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/base/list.h"
#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "platform/file/file.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"

namespace spectral {

namespace {

constexpr int kOldClip = 61398;

bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
bool Replaced(const std::string& name) { return SameName(name, "Preview") || SameName(name, "Undo"); }

}  // namespace

bool CloseOldPreview() {
  ProjektInfo* old = GetPreviewProjekt();
  if (!old) return true;
  // A preview still playing is stopped first: its window refuses to close
  // while it plays, and the dialog would not open for a clip that can go.
  if (IsPlaying && PlayProjekt == old) StopPlay();
  // old may be gone after this call, so the preview is asked for again below and the pointer is
  // not used.
  CloseProjektWindow(old);
  if (!GetPreviewProjekt()) return true;
  MessageBoxId(kOldClip, MB_OK);
  return false;
}

bool SameName(const std::string& a, const std::string& b) {
  // Sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> NoiseSampleEntries(ProjektInfo* projekt, const std::string& lastName, bool physicalOnly) {
  ProjektInfo* last = FindNoiseSample(lastName);
  if (last == projekt) last = nullptr;
  std::vector<std::string> entries;
  // Index 0 exists even with no projects, so a caller can start by selecting it.
  entries.push_back(last ? last->pi_Name : std::string(" "));
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_Projekts.list); p; p = NextEntry(p))
    if (p != projekt && p != last && (!physicalOnly || p->pi_Kind == PROJEKT_PHYSICAL) && !Replaced(p->pi_Name))
      entries.push_back(p->pi_Name);
  return entries;
}

ProjektInfo* FindNoiseSample(const std::string& entry) {
  return IsBlank(entry) || Replaced(entry) ? nullptr : FindProjekt(entry.c_str(), 1);
}

std::string UserSetupDirectory() {
  std::string dir = DataDirectory();
  EnsureDirectory(dir);
  return dir;
}

}  // namespace spectral
