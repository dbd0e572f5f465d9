#include "view/keys.h"

#include <utility>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/services/engine.h"
#include "model/state/state.h"
#include "platform/ui/services.h"
#include "view/mouse.h"
#include "view/redraw.h"
#include "view/services/play.h"

namespace {

bool g_kHeld = false;
void ResetKeys() { g_kHeld = false; }
const bool kRegistered = RegisterStateReset(&ResetKeys);

bool ScrubKey(int vk) { return vk == VK_INSERT_KEY || vk == VK_NUMPAD0_KEY; }

// The pointer goes to a point of the window; where the window system
// refuses, scrubbing goes on from where the mouse is.
void MovePointerTo(ProjektInfo* p, int32_t x, int32_t y) {
  if (IsVertical(p)) std::swap(x, y);
  Ui().MovePointer(p, x, y);
}

void StartScrubPlay(ProjektInfo* p) {
  EngineSetPlaySpeed(0);
  if (!IsProjektPlaying(p)) EngineTogglePlay(p, 0);
}

// The view and the engine both follow the scrub key: the view for its mouse
// moves and cursor, the engine for the speed it takes at every buffer.
void HoldScrubKey(bool held) {
  SetScrubbing(held);
  EngineSetScrubActive(held ? 1 : 0);
}

void ScrubKeyDown(ProjektInfo* p, bool hasMouse, int32_t x, int32_t y) {
  p->pi_PlayOptions &= ~0x10u;
  ViewSection* s = hasMouse ? FindViewSectionAt(p, x, y) : nullptr;
  const bool playing = IsProjektPlaying(p);
  switch (TheSettings.ScrubbingMode) {
    case 0: {
      const int32_t c = playing ? GetPlayPosition(p) : p->pi_RangeInfo.ri_Left;
      if (s) MovePointerTo(p, SampleToX(s, c), y);
      if (!playing) StartScrubPlay(p);
      break;
    }
    case 1:
      if (s) MovePointerTo(p, s->vs_X + s->vs_Width / 2, y);
      if (!playing) StartScrubPlay(p);
      // The point the mouse was at before it went to the middle.
      if (s) EngineSetScrubPosition(XToSample(s, x));
      break;
    case 2:
      if (s) EngineSetScrubPosition(XToSample(s, x));
      if (!playing) StartScrubPlay(p);
      break;
    default:
      return;
  }
  HoldScrubKey(true);
}

void ScrubKeyUp(ProjektInfo* p) {
  HoldScrubKey(false);
  CollapseRangeToPlayPosition(p);
  if (IsProjektPlaying(p)) EngineTogglePlay(p, 0);
  // A varispeed set-up keeps its speed; otherwise scrubbing ends at normal speed.
  if (!(TheSettings.Flags & 0x400000)) EngineSetPlaySpeed(1.0);
}

}  // namespace

bool KeyKHeld() { return g_kHeld; }

void ProjektKeyDown(ProjektInfo* p, int vk, int, uint32_t flags, bool hasMouse, int32_t x, int32_t y) {
  if (!p) return;
  if (vk != VK_K_KEY) g_kHeld = false;
  const bool repeat = flags & KEY_REPEAT;
  if (vk == VK_SPACE_KEY) {
    if (!repeat) EngineTogglePlay(p, 0);
  } else if (vk == VK_K_KEY) {
    g_kHeld = true;
  } else if (ScrubKey(vk)) {
    if (!repeat && !ScrubbingActive()) ScrubKeyDown(p, hasMouse, x, y);
  } else if (ScrubbingActive()) {
    HoldScrubKey(false);
  }
}

void ProjektKeyUp(ProjektInfo* p, int vk, int, uint32_t) {
  g_kHeld = false;
  if (p && ScrubKey(vk) && ScrubbingActive()) ScrubKeyUp(p);
}
