/*
 * Turns mouse actions on the track headers of a virtual project into track flags, slider values,
 * device choices and view memories. A left click tries the memory buttons first, then the sliders
 * and buttons of the visible tracks in order. SetButtonFlag changes a button and its track flag
 * together, and the Apply functions carry a change on to the mixer, the curves or other tracks. A
 * slider drag is carried on by TrackHeaderSliderDrag and closed by EndHeaderSliderDrag. View
 * memories keep their mute and solo states in the track flag word itself, so code that overwrites
 * the whole word changes them too.
 */
#include "view/header_clicks.h"

#include <algorithm>

#include "model/base/samplebase.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "view/headers.h"
#include "view/redraw.h"
#include "view/services/control.h"
#include "view/services/play.h"
#include "view/services/track_headers.h"
#include "view/zoom.h"

namespace {

constexpr uint32_t kShift = 0x4;
// Base bits for the mute and solo states of the view memories, shifted left by the memory's index.
// Mute starts at bit 20 and solo at bit 24, so the two stay apart only for indices 0 to 3.
constexpr uint32_t kMemMute = 0x100000;
constexpr uint32_t kMemSolo = 0x1000000;

bool HeadersVip(const ProjektInfo* p) {
  return p && p->pi_Kind == PROJEKT_VIRTUAL && (DrawModeWord(p) & WINFLAG_HEADERS);
}
// The right half of a linked pair. The click loops pass over its buttons, so the left half's
// buttons answer for both tracks.
bool LinkedRight(const SampleInfo* t) { return (t->si_Flags & MEM_RIGHT) && (t->si_TrackFlags & TRK_LINKED); }
bool LinkedLeft(const SampleInfo* t) { return (t->si_Flags & MEM_LEFT) && (t->si_TrackFlags & TRK_LINKED); }
bool PairTrack(const SampleInfo* t) { return t->si_Flags & (MEM_LEFT | MEM_RIGHT); }
// Null for an unlinked track, so callers can test the result and need not look at the link flag
// themselves.
SampleInfo* Partner(ProjektInfo* p, SampleInfo* t) { return (t->si_TrackFlags & TRK_LINKED) ? GetLinkedTrack(p, t) : nullptr; }

void SetFlag(SampleInfo* t, uint32_t flag, bool on) {
  t->si_TrackFlags = on ? (t->si_TrackFlags | flag) : (t->si_TrackFlags & ~flag);
}
bool Pressed(const HeaderButton& b) { return b.hb_Flags & HB_PRESSED; }
void SetPressed(HeaderButton& b, bool on) { b.hb_Flags = on ? (b.hb_Flags | HB_PRESSED) : (b.hb_Flags & ~HB_PRESSED); }
// The button's pressed state and the track's flag together.
void SetButtonFlag(ProjektInfo* p, SampleInfo* t, int slot, uint32_t flag, bool on, bool redraw = true) {
  SetFlag(t, flag, on);
  SetPressed(t->si_Buttons[slot], on);
  if (redraw) RedrawHeaderButton(p, t->si_Buttons[slot]);
}

// The stored channel numbers may no longer fit the track count, so both ends are clamped to it.
// The end is also kept at or after the start, which makes an inverted range empty. Only display 0
// counts here.
int VisibleStart(const ProjektInfo* p) { return std::clamp(p->pi_VisibleStartChannels[0], 0, p->pi_Tracks.count); }
int VisibleEnd(const ProjektInfo* p) {
  return std::clamp(p->pi_VisibleEndChannels[0], VisibleStart(p), p->pi_Tracks.count);
}
// Compares pointers without reading t, so a track that is no longer in the list gives -1. The drag
// functions use this to check the dragged track before they touch it.
int IndexOf(ProjektInfo* p, SampleInfo* t) {
  int i = 0;
  for (SampleInfo* x = GetTrack(p, 0); x; x = NextEntry(x), i++)
    if (x == t) return i;
  return -1;
}

// Must run after any change to the solo flags, since it rebuilds the derived flag on every track
// from them. With B alone on solo among A, B and C, A and C get the flag; with no solo at all, it
// is cleared everywhere.
void DeriveSoloMuted(ProjektInfo* p) {
  bool any = false;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) any |= (t->si_TrackFlags & TRK_SOLO) != 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t))
    SetFlag(t, TRK_SOLOMUTED, any && !(t->si_TrackFlags & TRK_SOLO));
}

// A slider's new value on its track word, the curve kept in step, and the
// linked partner following the volume in proportion.
void ApplyVolume(ProjektInfo* p, SampleInfo* t, int index, int result) {
  // The slider already holds the new value while the track still has the old one. Both are read
  // before apply overwrites si_Volume, because the partner's volume is worked out from the change
  // between them.
  const int32_t old = t->si_Volume, now = t->si_VolumeSlider.hs_Value;
  auto apply = [&](SampleInfo* track, int32_t before, int32_t after) {
    track->si_Volume = after;
    // Result 3 only draws the curve over the track and leaves its points alone; other results
    // rescale the points and redraw the whole track.
    if (result == 3) {
      DrawAutomationCurve(p, track, 0);
    } else {
      RescaleAutomationCurve(track, before, after, 0);
      RedrawTrack(p, track);
    }
    FormatVolumeText(p, track);
    RedrawHeaderSlider(p, &track->si_VolumeSlider, track->si_Volume, 1);
  };
  apply(t, old, now);
  SetMixVolumeFromTrack(p, t, index);
  if (LinkedLeft(t))
    if (SampleInfo* partner = GetLinkedTrack(p, t))
      apply(partner, partner->si_Volume, PartnerVolume(partner->si_Volume, old, now));
}

// Works like ApplyVolume but for a single track: a linked partner keeps its own pan.
void ApplyPan(ProjektInfo* p, SampleInfo* t, int index, int result) {
  const int32_t old = t->si_Pan;
  t->si_Pan = t->si_PanSlider.hs_Value;
  if (result == 3) {
    DrawAutomationCurve(p, t, 1);
  } else {
    RescaleAutomationCurve(t, old, t->si_Pan, 1);
    RedrawTrack(p, t);
  }
  FormatPanText(p, t);
  RedrawHeaderSlider(p, &t->si_PanSlider, t->si_Pan, 1);
  SetMixPanFromTrack(p, t, index);
}

// "V" and "P": a curve shown or hidden, a linked partner following.
void ToggleCurve(ProjektInfo* p, SampleInfo* t, int slot, uint32_t flag) {
  // The new state comes from this track's button and is given to the partner as it is, so a pair
  // that differed ends up the same. Showing a curve only needs the curve drawn, while hiding it
  // needs the track redrawn to remove it.
  const bool on = !Pressed(t->si_Buttons[slot]);
  SetButtonFlag(p, t, slot, flag, on);
  if (on) RedrawTrackAutomation(p, t);
  else RedrawTrack(p, t);
  if (SampleInfo* partner = Partner(p, t)) {
    SetButtonFlag(p, partner, slot, flag, on);
    if (on) RedrawTrackAutomation(p, partner);
    else RedrawTrack(p, partner);
  }
}

// The device index after the current one, back to 0 at the count (an index
// already at or past the count, or no devices at all, also gives 0).
int32_t NextDevice(int32_t device, int32_t count) {
  // Widened to 64 bits so that adding 1 to the largest index can't overflow. With 3 devices the
  // order is 0, 1, 2, 0; an index below -1 also ends at 0.
  const int64_t next = static_cast<int64_t>(device) + 1;
  return next >= count || next < 0 ? 0 : static_cast<int32_t>(next);
}

bool ValidTrack(ProjektInfo* p, int t) { return p && p->pi_Kind == PROJEKT_VIRTUAL && t >= 0 && t < p->pi_Tracks.count; }

// Solo is exclusive: switching it on clears it on all tracks but this one and its linked partner.
// Switching it off touches just those two. The derived flags come last because they depend on the
// final solo flags of all tracks.
void ApplySolo(ProjektInfo* p, int index, bool on) {
  SampleInfo* t = GetTrack(p, index);
  SetButtonFlag(p, t, HB_SOLO, TRK_SOLO, on);
  SampleInfo* partner = PairTrack(t) ? Partner(p, t) : nullptr;
  if (partner) SetButtonFlag(p, partner, HB_SOLO, TRK_SOLO, on, !LinkedRight(partner));
  if (on)
    for (SampleInfo* x = GetTrack(p, 0); x; x = NextEntry(x))
      if (x != t && x != partner && (x->si_TrackFlags & TRK_SOLO))
        SetButtonFlag(p, x, HB_SOLO, TRK_SOLO, false, !LinkedRight(x));
  DeriveSoloMuted(p);
}

// Switching record on takes the input device away from other recording tracks. The index is passed
// along so that the track itself keeps its flag.
void ApplyRecord(ProjektInfo* p, int index, bool on) {
  SampleInfo* t = GetTrack(p, index);
  SetButtonFlag(p, t, HB_RECORD, TRK_RECORD, on);
  if (on) ReleaseInputDevice(p, t->si_InputDevice, index);
}

}  // namespace

// Returns the new record state; an index that isn't valid also gives false, with nothing changed.
bool ToggleTrackRecord(ProjektInfo* p, int index) {
  if (!ValidTrack(p, index)) return false;
  const bool on = !(GetTrack(p, index)->si_TrackFlags & TRK_RECORD);
  ApplyRecord(p, index, on);
  return on;
}
void SetTrackRecord(ProjektInfo* p, int index, bool on) {
  if (ValidTrack(p, index)) ApplyRecord(p, index, on);
}
void ToggleTrackSolo(ProjektInfo* p, int index) {
  if (ValidTrack(p, index)) ApplySolo(p, index, !(GetTrack(p, index)->si_TrackFlags & TRK_SOLO));
}
void SetTrackSolo(ProjektInfo* p, int index, bool on) {
  if (ValidTrack(p, index)) ApplySolo(p, index, on);
}

void ReleaseInputDevice(ProjektInfo* p, int32_t device, int index) {
  // Pairs are counted from an even index: 4 goes with 5, and 5 with 4. The neighbour keeps
  // recording from the same device unless it is a stereo track; any other track with that device
  // loses its record flag.
  if (!p) return;
  // Two mono tracks of a pair may record the two sides of one stereo device.
  const int neighbour = index % 2 == 0 ? index + 1 : index - 1;
  int i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), i++) {
    if (i == index || !(t->si_TrackFlags & TRK_RECORD) || t->si_InputDevice != device) continue;
    if (i == neighbour && t->si_Channels != 2) continue;
    SetButtonFlag(p, t, HB_RECORD, TRK_RECORD, false);
  }
}

int ClickTrackHeader(ProjektInfo* p, int32_t x, int32_t y, uint32_t keyFlags) {
  if (!HeadersVip(p)) return 0;
  if (ClickViewMemoryButtons(p, x, y, keyFlags)) return 1;
  // Counts the tracks whose whole flag word is zero, before this click changes any of them. The
  // mute button compares this count with pi_FirstRecordTrack.
  int q = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) q += t->si_TrackFlags == 0;
  SampleInfo* t = GetTrack(p, VisibleStart(p));
  for (int i = VisibleStart(p); t && i < VisibleEnd(p); i++, t = NextEntry(t)) {
    // Sliders are tried before linked right tracks are skipped, so such a track still answers on
    // its own sliders though not on its buttons.
    if (int r = ClickHeaderSlider(p, t, &t->si_VolumeSlider, x, y)) {
      ApplyVolume(p, t, i, r);
      return 1;
    }
    if (int r = ClickHeaderSlider(p, t, &t->si_PanSlider, x, y)) {
      ApplyPan(p, t, i, r);
      return 1;
    }
    if (LinkedRight(t)) continue;
    HeaderButton* B = t->si_Buttons;
    if (HitHeaderControl(B[HB_LOCK], x, y)) {
      const bool on = !Pressed(B[HB_LOCK]);
      // With shift each track flips its own lock, so a mix of locked and unlocked tracks is
      // inverted rather than made equal. Tracks outside the visible range change too but are not
      // redrawn.
      if (keyFlags & kShift) {
        int k = 0;
        for (SampleInfo* u = GetTrack(p, 0); u; u = NextEntry(u), k++) {
          const bool shown = k >= VisibleStart(p) && k < VisibleEnd(p);
          SetButtonFlag(p, u, HB_LOCK, TRK_LOCKED, !Pressed(u->si_Buttons[HB_LOCK]), shown);
        }
      } else {
        SetButtonFlag(p, t, HB_LOCK, TRK_LOCKED, on);
        if (SampleInfo* partner = Partner(p, t)) SetButtonFlag(p, partner, HB_LOCK, TRK_LOCKED, on);
      }
      return 1;
    }
    if (PairTrack(t) && HitHeaderControl(B[HB_LINK], x, y)) {
      const bool on = !Pressed(B[HB_LINK]);
      SetButtonFlag(p, t, HB_LINK, TRK_LINKED, on);
      // Asks GetLinkedTrack directly, because Partner gives null once the link flag has been
      // cleared. The partner takes over the whole flag word, both on linking and on unlinking, and
      // its buttons are then set again from those flags.
      if (SampleInfo* partner = GetLinkedTrack(p, t)) {
        partner->si_TrackFlags = t->si_TrackFlags;
        SetTrackButtonsFromFlags(partner);
      }
      RedrawProjektWindow(p);
      return 1;
    }
    if (HitHeaderControl(B[HB_VOLUME], x, y)) {
      ToggleCurve(p, t, HB_VOLUME, TRK_SHOWVOLUME);
      return 1;
    }
    if (t->si_Channels == 2 && HitHeaderControl(B[HB_PAN], x, y)) {
      ToggleCurve(p, t, HB_PAN, TRK_SHOWPAN);
      return 1;
    }
    if (HitHeaderControl(B[HB_INFO], x, y)) {
      EditTrackInfo(p, t);
      return 1;
    }
    if (HitHeaderControl(B[HB_MUTE], x, y)) {
      const bool muted = Pressed(B[HB_MUTE]);
      // Only unmuting can be refused: with pi_FirstRecordTrack at 8, a count of 8 stops it and a
      // count of 7 lets it through. Muting passes at any count.
      if (q >= p->pi_FirstRecordTrack && muted) {
        // Unmuting past the play channels would ask for more than play.
        MessageBoxText("Zuviele PlayKanäle");
        return 1;
      }
      SetButtonFlag(p, t, HB_MUTE, TRK_MUTE, !muted);
      if (SampleInfo* partner = Partner(p, t)) SetFlag(partner, TRK_MUTE, !muted);
      return 1;
    }
    if (HitHeaderControl(B[HB_SOLO], x, y)) {
      ToggleTrackSolo(p, i);
      return 1;
    }
    if (HitHeaderControl(B[HB_RECORD], x, y)) {
      // The toggle runs first and its return value, the new state, is what gets sent on.
      CmSendTrackParameter(i, ToggleTrackRecord(p, i) ? 1 : 0);
      return 1;
    }
  }
  return 0;
}

// On the record and mute buttons a right click steps through the input and output devices; on the
// info button it opens the automation dialog. Nothing happens in a vertical view.
int RightClickTrackHeader(ProjektInfo* p, int32_t x, int32_t y) {
  if (!HeadersVip(p) || IsVertical(p)) return 0;
  SampleInfo* t = GetTrack(p, VisibleStart(p));
  for (int i = VisibleStart(p); t && i < VisibleEnd(p); i++, t = NextEntry(t)) {
    if (LinkedRight(t)) continue;
    HeaderButton* B = t->si_Buttons;
    SampleInfo* partner = t->si_Channels != 2 ? Partner(p, t) : nullptr;
    if (HitHeaderControl(B[HB_RECORD], x, y)) {
      // Without a sample base the device count is 0, which puts the track back on device 0.
      t->si_InputDevice = NextDevice(t->si_InputDevice, TheSampleBase ? TheSampleBase->sb_WaveInDevices : 0);
      SetRecordDeviceLabel(t);
      if (partner) {
        partner->si_InputDevice = t->si_InputDevice;
        SetRecordDeviceLabel(partner);
      }
      // A track that is already recording may have moved onto a device in use elsewhere, so the
      // same release as on switching record on is needed.
      if (t->si_TrackFlags & TRK_RECORD) ReleaseInputDevice(p, t->si_InputDevice, i);
      RedrawHeaderButton(p, B[HB_RECORD]);
      return 1;
    }
    if (HitHeaderControl(B[HB_MUTE], x, y)) {
      t->si_OutputDevice = NextDevice(t->si_OutputDevice, TheSampleBase ? TheSampleBase->sb_WaveOutDevices : 0);
      SetOutputDeviceLabel(t);
      if (partner) {
        partner->si_OutputDevice = t->si_OutputDevice;
        SetOutputDeviceLabel(partner);
      }
      RedrawHeaderButton(p, B[HB_MUTE]);
      return 1;
    }
    if (HitHeaderControl(B[HB_INFO], x, y)) {
      RunTrackAutomationDialog(p, t);
      RedrawProjekt(p);
      return 1;
    }
  }
  return 0;
}

// Goes through all tracks, not just the visible ones, and doesn't stop at a hit. The result 1
// passed on makes the Apply functions rescale the curve and redraw the track.
int HeaderSliderDblClk(ProjektInfo* p, int32_t x, int32_t y) {
  if (!HeadersVip(p)) return 0;
  int hit = 0, i = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), i++) {
    if (DoubleClickHeaderSlider(p, t, &t->si_VolumeSlider, x, y)) {
      ApplyVolume(p, t, i, 1);
      hit = 1;
    }
    if (DoubleClickHeaderSlider(p, t, &t->si_PanSlider, x, y)) {
      ApplyPan(p, t, i, 1);
      hit = 1;
    }
  }
  return hit;
}

int TrackHeaderSliderDrag(ProjektInfo* p, int32_t x, int32_t) {
  HeaderSlider* s = DraggedHeaderSlider();
  SampleInfo* t = DraggedHeaderTrack();
  // MoveDraggedSlider stands last so that the slider is not moved unless the dragged track still
  // belongs to this project.
  if (!p || !s || !t || IndexOf(p, t) < 0 || !MoveDraggedSlider(x)) return 0;
  const int index = IndexOf(p, t);
  if (s == &t->si_PanSlider) {
    // The curve is drawn once with its old points and once after rescaling, so the rescale has to
    // stay between the two calls. The old pan is saved first because the rescale needs both
    // values.
    DrawAutomationCurve(p, t, 1);
    const int32_t old = t->si_Pan;
    t->si_Pan = s->hs_Value;
    FormatPanText(p, t);
    RescaleAutomationCurve(t, old, t->si_Pan, 1);
    DrawAutomationCurve(p, t, 1);
    RedrawHeaderSlider(p, s, t->si_Pan, 0);
    SetMixPanFromTrack(p, t, index);
    return 1;
  }
  DrawAutomationCurve(p, t, 0);
  const int32_t old = t->si_Volume;
  t->si_Volume = s->hs_Value;
  FormatVolumeText(p, t);
  RedrawHeaderSlider(p, s, t->si_Volume, 0);
  RescaleAutomationCurve(t, old, t->si_Volume, 0);
  DrawAutomationCurve(p, t, 0);
  SetMixVolumeFromTrack(p, t, index);
  // Either half of a linked pair moves the other here. The partner's new volume follows from its
  // own old volume and this track's change from old to new.
  if (t->si_TrackFlags & TRK_LINKED)
    if (SampleInfo* partner = GetLinkedTrack(p, t)) {
      DrawAutomationCurve(p, partner, 0);
      const int32_t before = partner->si_Volume;
      partner->si_Volume = PartnerVolume(before, old, t->si_Volume);
      FormatVolumeText(p, partner);
      RedrawHeaderSlider(p, &partner->si_VolumeSlider, partner->si_Volume, 0);
      RescaleAutomationCurve(partner, before, partner->si_Volume, 0);
      DrawAutomationCurve(p, partner, 0);
    }
  return 1;
}

// Reads the dragged track before EndSliderDrag is called, and redraws it and its partner in full
// after the curve drawing of the drag. EndSliderDrag runs even when there is no project or the
// track has left it.
void EndHeaderSliderDrag(ProjektInfo* p) {
  SampleInfo* t = DraggedHeaderTrack();
  if (p && t && IndexOf(p, t) >= 0) {
    RedrawTrack(p, t);
    if (t->si_TrackFlags & TRK_LINKED)
      if (SampleInfo* partner = GetLinkedTrack(p, t)) RedrawTrack(p, partner);
  }
  EndSliderDrag();
}

void StoreViewMemory(ProjektInfo* p, int bank, int k) {
  if (!p || k < 0 || k >= kViewMemories || p->pi_Tracks.count == 0) return;
  ViewMemory& m = bank == kViewMemoryS ? p->pi_ViewMemS[k] : p->pi_ViewMemZ[k];
  // The first track's sections stand for all tracks, which is why a project without tracks returns
  // early. All displays are stored, including those not in use at the moment.
  SampleInfo* first = GetTrack(p, 0);
  for (int d = 0; d < kDisplays; d++) {
    const ViewSection& s = first->si_Sections[d];
    ViewMemoryDisplay& v = m.vm_Displays[d];
    if (p->pi_Kind == PROJEKT_VIRTUAL) {
      v.vm_Upper = p->pi_VisibleStartChannels[d];
      v.vm_Lower = p->pi_VisibleEndChannels[d];
    } else {
      // Other project kinds store their level window in the two fields that hold the channel range
      // of a virtual project, so a memory only makes sense for the kind it was stored in.
      // Fractions are cut off.
      v.vm_Upper = static_cast<int32_t>(s.vs_MaxValue);
      v.vm_Lower = static_cast<int32_t>(s.vs_MinValue);
    }
    v.vm_Start = s.vs_StartSample;
    v.vm_End = s.vs_EndSample;
  }
  m.vm_DisplayCount = p->pi_Displays;
  if (bank != kViewMemoryS) return;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    // For memory 2 mute goes to 0x400000 and solo to 0x4000000; the live flags stay as they are.
    SetFlag(t, kMemMute << k, t->si_TrackFlags & TRK_MUTE);
    SetFlag(t, kMemSolo << k, t->si_TrackFlags & TRK_SOLO);
  }
}

void RecallViewMemory(ProjektInfo* p, int bank, int k) {
  if (!p || k < 0 || k >= kViewMemories || p->pi_Tracks.count == 0) return;
  const ViewMemory& m = bank == kViewMemoryS ? p->pi_ViewMemS[k] : p->pi_ViewMemZ[k];
  // Brings the display count to at least 1, and the active display is then pulled back below the
  // new count.
  p->pi_Displays = std::clamp(m.vm_DisplayCount, 1, kDisplays);
  p->pi_ActiveDisplay = std::min(p->pi_ActiveDisplay, p->pi_Displays - 1);
  const int n = p->pi_Tracks.count;
  for (int d = 0; d < kDisplays; d++) {
    const ViewMemoryDisplay& v = m.vm_Displays[d];
    if (p->pi_Kind == PROJEKT_VIRTUAL) {
      // Tracks may have been removed since storing: a range of 6 to 10 with 5 tracks left starts
      // at 0 and ends at 5.
      int start = v.vm_Upper, end = std::min(v.vm_Lower, n);
      if (start < 0 || start >= n) start = 0;
      p->pi_VisibleStartChannels[d] = start;
      p->pi_VisibleEndChannels[d] = std::max(end, start);
    }
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      ViewSection& s = t->si_Sections[d];
      // The first bank brings back the exact times; the other uses just the length of the stored
      // range and places it by the current selection.
      if (bank == kViewMemoryS) {
        s.vs_StartSample = v.vm_Start;
        s.vs_EndSample = v.vm_End;
      } else {
        CenterOnSelection(p, &s, v.vm_End - v.vm_Start);
      }
      if (p->pi_Kind != PROJEKT_VIRTUAL) {
        s.vs_MaxValue = static_cast<float>(v.vm_Upper);
        s.vs_MinValue = static_cast<float>(v.vm_Lower);
      }
    }
  }
  if (bank == kViewMemoryS) {
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      // Buttons are not redrawn one by one since the whole window is redrawn below. The derived
      // solo flags must be rebuilt first, as SetButtonFlag leaves them alone.
      SetButtonFlag(p, t, HB_MUTE, TRK_MUTE, t->si_TrackFlags & (kMemMute << k), false);
      SetButtonFlag(p, t, HB_SOLO, TRK_SOLO, t->si_TrackFlags & (kMemSolo << k), false);
    }
    DeriveSoloMuted(p);
  }
  ClampViewState(p);
  RedrawProjektWindow(p);
  Ui().ShowStatusText(0, GetResString(bank == kViewMemoryS ? 320 : 322));
}

int ClickViewMemoryButtons(ProjektInfo* p, int32_t x, int32_t y, uint32_t keyFlags) {
  if (!HeadersVip(p)) return 0;
  for (int i = 0; i < 2 * kViewMemories; i++) {
    if (!HitHeaderControl(p->pi_MemoryButtons[i], x, y)) continue;
    // The button array holds the first bank's buttons and then the second's. The quotient by
    // kViewMemories picks the bank, the remainder the memory in it. Within the clicked bank only
    // one button stays pressed; the other bank keeps its state.
    const int group = i / kViewMemories;
    for (int j = group * kViewMemories; j < (group + 1) * kViewMemories; j++) {
      SetPressed(p->pi_MemoryButtons[j], j == i);
      RedrawHeaderButton(p, p->pi_MemoryButtons[j]);
    }
    const int bank = group == 0 ? kViewMemoryS : kViewMemoryZ;
    if (keyFlags & kShift) StoreViewMemory(p, bank, i % kViewMemories);
    else RecallViewMemory(p, bank, i % kViewMemories);
    return 1;
  }
  HeaderButton& multi = p->pi_MultiCardButton;
  // The card mode can be switched only while the engine reports a negative play position.
  if (HitHeaderControl(multi, x, y) && EnginePlayCursorPosition(p) < 0) {
    const bool on = !Pressed(multi);
    SetPressed(multi, on);
    RedrawHeaderButton(p, multi);
    if (on) {
      // The card flags are cleared before the mixer window is rebuilt, and the mode changes after
      // that.
      p->pi_CardFlags &= ~0xF600u;
      RebuildMixerWindow(p);
      p->pi_CardMode = VIPCARDS_MULTI;
    } else {
      p->pi_CardMode = VIPCARDS_SINGLE;
    }
  }
  return 0;
}
