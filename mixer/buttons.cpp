// The console's buttons: mute, solo and automation read with the audible
// flags they give, gangs, the level buttons, the resets, the AUX outputs,
// the strip banks, and the redraws when a control is let go.
#include <algorithm>
#include <cstring>
#include <string>

#include "effects/eq.h"
#include "engine/aux_devices.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/services/linked_track.h"
#include "mixer/services/oscillograph.h"
#include "mixer/services/play_parameters.h"
#include "mixer/setup_file.h"
#include "mixer/strips.h"
#include "model/project/mixer_marks.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/store/sample.h"
#include "platform/ui/services.h"
#include "shell/services/info_dialogs.h"
#include "view/redraw.h"

namespace {

bool IsVip(const ProjektInfo* p) { return p && p->pi_Kind == PROJEKT_VIRTUAL; }

// Adds the strip to the first track of the bank: with pi_MixerStartTrack 8, strip 3 gives index
// 11. The result is null past the last track, though *index is then still written; without a
// project *index stays untouched, so callers initialise it.
SampleInfo* StripTrackOf(ProjektInfo* p, int strip, int* index) {
  if (!p) return nullptr;
  *index = p->pi_MixerStartTrack + strip;
  return *index >= 0 && *index < TrackCount(p) ? GetTrack(p, *index) : nullptr;
}

bool FirstTrackStereo(ProjektInfo* p) {
  SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  return t && t->si_Channels == 2;
}

// The member pointer picks the column of kStripIds to search, so one loop serves names, faders and
// every kind of button. The result is -1 when no strip has the id in that column.
int StripOf(const int StripIds::*field, int id) {
  for (int s = 0; s < 8; s++)
    if (kStripIds[s].*field == id) return s;
  return -1;
}

// A mono track finds its partner through its link. A stereo track takes its neighbour by parity:
// index 4 goes with 5 if that track exists, index 5 with 4. An odd index is at least 1, so index -
// 1 needs no check.
void RedrawTrackAndPartner(ProjektInfo* p, SampleInfo* t, int index) {
  RedrawTrack(p, t);
  SampleInfo* partner = nullptr;
  if (t->si_Channels == 1) partner = GetLinkedTrack(p, t);
  else partner = index % 2 == 0 ? (index + 1 < TrackCount(p) ? GetTrack(p, index + 1) : nullptr)
                                : GetTrack(p, index - 1);
  if (partner) RedrawTrack(p, partner);
}

// The flag and the pressed state are set whether or not the track is in view. Only the redraw is
// limited to drawn headers and to the visible range, whose end index is exclusive.
void PressCurveButton(ProjektInfo* p, SampleInfo* t, int index, int slot, uint32_t flag) {
  t->si_TrackFlags |= flag;
  t->si_Buttons[slot].hb_Flags |= HB_PRESSED;
  if ((DrawModeWord(p) & WINFLAG_HEADERS) && index >= p->pi_VisibleStartChannels[0] &&
      index < p->pi_VisibleEndChannels[0])
    RedrawHeaderButton(p, t->si_Buttons[slot]);
}

// The track headers mark the "M" and "S" of every track whose Mute or Solo
// box is on; a track's own mute and solo stay what its buttons press.
void ShowMixerSwitchesInHeaders(ProjektInfo* p) {
  const bool headers = IsVip(p) && (DrawModeWord(p) & WINFLAG_HEADERS);
  int index = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), index++) {
    // MarkMixerSwitches has to come first in this test: it runs for every track, so the marks stay
    // current even while no headers are drawn.
    if (!MarkMixerSwitches(t) || !headers) continue;
    if (index < p->pi_VisibleStartChannels[0] || index >= p->pi_VisibleEndChannels[0]) continue;
    // The right track of a linked pair gets no header redraw of its own.
    if ((t->si_Flags & MEM_RIGHT) && (t->si_TrackFlags & TRK_LINKED)) continue;
    RedrawHeaderButton(p, t->si_Buttons[HB_MUTE]);
    RedrawHeaderButton(p, t->si_Buttons[HB_SOLO]);
  }
}

// Does nothing unless the track reads automation, so a caller may call it after switching the flag
// either way: switching it off leaves the curves shown as they are. The pan curve is brought up
// for stereo tracks only.
void ShowStripCurves(int strip) {
  ProjektInfo* p = MixerProjekt();
  int index = 0;
  SampleInfo* t = StripTrackOf(p, strip, &index);
  if (!t || !(t->si_Mix.mt_Flags & MT_AUTOREAD)) return;
  PressCurveButton(p, t, index, HB_VOLUME, TRK_SHOWVOLUME);
  if (t->si_Channels == 2) PressCurveButton(p, t, index, HB_PAN, TRK_SHOWPAN);
  RedrawTrackAndPartner(p, t, index);
}

// Puts one track's effects at settings that ProcessTrackChain skips, then rebuilds the working
// state from them. It needs no controls, so it also serves tracks outside the shown bank.
void ResetEffectsOf(MixTrack* m) {
  SetEchoDelay(&m->mt_Echo, 0.0);  // frees the ring
  FreeDynamicsBuffers(&m->mt_Dynamics);
  m->mt_Dynamics.dyn_Distortion = 0;
  const float freqs[3] = {100, 1000, 10000};
  // A level of 0 keeps a band out of the EQ pass altogether; the frequencies are just where the
  // bands start when they are next raised.
  for (int b = 0; b < 3; b++) m->mt_EQ[b] = {0.0f, freqs[b], 1.0f};
  DynamicsRecord& d = m->mt_Dynamics;
  // Ratio 1 together with a gate of exactly -100 is what DynamicsActive takes as switched off.
  // Changing either value here would make the dynamics run on every reset track.
  d.dyn_Attack = 50, d.dyn_Release = 150, d.dyn_Thres = -10, d.dyn_Ratio = 1.0f, d.dyn_Gate = -100;
  d.dyn_Distortion = 0, d.dyn_DistDB = -20, d.dyn_Typ = 1;
  EchoRecord& e = m->mt_Echo;
  // Written after SetEchoDelay, which was given 0. The delay then reads 250 while
  // echo_DelaySamples is 0, and the decay of 0 keeps the echo from being run.
  e.echo_Delay = 250, e.echo_DelaySamples = 0, e.echo_Decay = 0, e.echo_Mode = 1;
  // Every track's working state follows its new settings, shown or not.
  SetupDynamics(&d);
  CalcStripEQ(m, nullptr);
}

}  // namespace

// Derives MT_AUDIBLE for every track from the mute and solo flags, then brings headers and console
// into line. Whatever changes those flags has to call this afterwards, or the audible flags stay
// as they were.
void UpdateMixerButtons() {
  ProjektInfo* p = MixerProjekt();
  if (p) {
    bool solo = false;
    // The whole list is searched for a solo before any track is judged, since one solo decides for
    // all the others.
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) solo |= (t->si_Mix.mt_Flags & MT_SOLO) != 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      uint32_t& f = t->si_Mix.mt_Flags;
      // With a solo anywhere, mute no longer counts: a track both soloed and muted is audible, and
      // a track with neither is not. Without a solo, only muted tracks are silent.
      const bool audible = solo ? (f & MT_SOLO) != 0 : !(f & MT_MUTE);
      f = audible ? f | MT_AUDIBLE : f & ~MT_AUDIBLE;
    }
    ShowMixerSwitchesInHeaders(p);
  }
  if (TheMixerDlg) TheMixerDlg->UpdateButtons();
}

// Sets the boxes from the flags and never the other way round, so a box whose click was not taken
// over falls back to the stored state.
void MixerConsole::UpdateButtons() {
  ProjektInfo* p = MixerProjekt();
  const uint32_t mm = CurrentMixMaster->mm_Flags;
  SetCheck(kIdMasterLink, mm & MM_STEREO);
  SetCheck(kIdMuteAux, mm & MM_AUXMUTE);
  SetCheck(kIdMuteFx, mm & MM_FXBYPASS);
  SetCheck(kIdMasterF, mm & MM_PLUGINS);
  SetCheck(kIdAux1F, mm & MM_AUX1RETURN);
  SetCheck(kIdAux2F, mm & MM_AUX2RETURN);
  // Held to 0..3 so that exactly one of the four level boxes is checked, whatever the project
  // holds; without a project it is the first.
  const int level = p ? std::clamp(p->pi_MixHeadroom, 0, 3) : 0;
  for (int i = 0; i < 4; i++) SetCheck(kMixLevelIds[i], i == level);
  // The even strip speaks for its pair: pair 1 reads strip 2.
  for (int pair = 0; pair < 4; pair++) SetCheck(kPairIds[pair].gang, MixStrips[2 * pair]->mt_Flags & MT_LINK);
  SetCheck(kIdAux1Out, mm & MM_AUX1OUT);
  SetCheck(kIdAux2Out, mm & MM_AUX2OUT);
  for (int s = 0; s < 8; s++) {
    const uint32_t f = MixStrips[s]->mt_Flags;
    SetCheck(kStripIds[s].plugIns, f & MT_PLUGINS);
    SetCheck(kStripIds[s].mute, f & MT_MUTE);
    SetCheck(kStripIds[s].solo, f & MT_SOLO);
    SetCheck(kStripIds[s].autoRead, f & MT_AUTOREAD);
  }
}

// Switches one flag on a strip and, when ganged, on its partner. With Shift held the flag is first
// cleared everywhere, so a Shift click that switches solo on leaves only this strip, or this pair,
// soloed.
void MixerConsole::ToggleStripFlag(int strip, bool on, uint32_t flag) {
  ProjektInfo* p = MixerProjekt();
  if (surface && surface->ShiftHeld()) {
    // The strips are cleared apart from the tracks because a strip without a track points at a
    // scratch record, which the walk over the project does not reach.
    for (MixTrack* m : MixStrips) m->mt_Flags &= ~flag;
    if (p)
      for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) t->si_Mix.mt_Flags &= ~flag;
  }
  // Flipping the lowest bit gives the other strip of the pair: 4 and 5 lead to each other.
  const int partner = strip ^ 1;
  // Clearing the lowest bit gives the even strip, where the gang is read: strips 4 and 5 both look
  // at strip 4.
  const bool ganged = (MixStrips[strip & ~1]->mt_Flags & MT_LINK) != 0;
  auto apply = [&](int s) { MixStrips[s]->mt_Flags = on ? MixStrips[s]->mt_Flags | flag : MixStrips[s]->mt_Flags & ~flag; };
  apply(strip);
  if (ganged) apply(partner);
  UpdateMixerButtons();
}

// Resets the records of all tracks directly, because those outside the bank have no knobs on the
// console, and then moves the shown controls to match.
void MixerConsole::ResetFx() {
  if (ProjektInfo* p = MixerProjekt())
    for (int i = 0; i < TrackCount(p); i++)
      if (MixTrack* m = GetMixTrackPtr(p, i)) ResetEffectsOf(m);
  FreeDynamicsBuffers(&CurrentMixMaster->mm_Dynamics);
  CurrentMixMaster->mm_Dynamics.dyn_Distortion = 0;
  SetValue(Control(kIdMasterLow), 100);
  SetValue(Control(kIdMasterMid), 100);
  SetValue(Control(kIdMasterHigh), 100);
  SetValue(Control(kIdMasterRatio), 0);
  SetValue(Control(kIdMasterThreshold), 33);
  for (const StripIds& ids : kStripIds) {
    SetValue(Control(ids.echo), 0);
    SetValue(Control(ids.comp), 0);
    SetValue(Control(ids.high), 100);
    SetValue(Control(ids.mid), 100);
    SetValue(Control(ids.low), 100);
  }
}

void MixerConsole::ResetAux() {
  if (ProjektInfo* p = MixerProjekt())
    for (int i = 0; i < TrackCount(p); i++)
      if (MixTrack* m = GetMixTrackPtr(p, i)) {
        // The send is kept both as a factor and in decibels; the two are written together, with
        // -96 standing for a factor of 0.
        m->mt_Aux1Send = m->mt_Aux2Send = 0;
        m->mt_Aux1SendDb = m->mt_Aux2SendDb = -96.0f;
      }
  SetValue(Control(kIdAux1Return), 100);
  SetValue(Control(kIdAux2Return), 100);
  for (const StripIds& ids : kStripIds) {
    SetValue(Control(ids.aux1), 0);
    SetValue(Control(ids.aux2), 0);
  }
}

// Starts the mix afresh for mono or stereo use: flags, gain, volume and pan of every track, then
// the controls. On the small console the AUX and effect settings are left alone.
void MixerConsole::ResetPairs(bool stereo) {
  ProjektInfo* p = MixerProjekt();
  if (!small) {
    ResetAux();
    ResetFx();
  }
  CurrentMixMaster->mm_Flags = stereo ? CurrentMixMaster->mm_Flags | MM_STEREO : CurrentMixMaster->mm_Flags & ~MM_STEREO;
  SetCheck(kIdMasterLink, stereo);
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  const bool monoFirst = first && first->si_Channels == 1;
  // The knobs are centred when the kind of reset matches the first track: mono reset with a mono
  // track, or stereo reset with a stereo one. Otherwise they go hard left and right in turn, 0 for
  // even strips and 200 for odd. Without a project, the stereo reset centres them.
  const bool centre = monoFirst != stereo;
  for (int s = 0; s < 8; s++) {
    MixerControl* pan = Control(kStripIds[s].pan);
    // The default moves along with the value, so the knob's default agrees with the layout just
    // chosen.
    pan->m_Default = static_cast<int16_t>(centre ? 100 : (s % 2 ? 200 : 0));
    SetValue(pan, pan->m_Default);
  }
  if (p) {
    int i = 0;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t), i++) {
      MixTrack& m = t->si_Mix;
      // Clears every flag, including MT_AUDIBLE and the gang, so it has to come before MT_LINK is
      // set below.
      m.mt_Flags = 0;
      m.mt_Gain = 1.0f;
      SetTrackVolume(p, t, i, 32767);
      SetTrackPan(p, t, 0, i);
      // A stereo reset picks the mono tracks here, a mono reset the stereo ones. These are ganged
      // in pairs, the even track hard left and the odd one hard right.
      if (t->si_Channels == (stereo ? 1 : 2)) {
        // +32768 is what a pan knob at 200 gives.
        SetTrackPan(p, t, i % 2 == 0 ? -32768 : 32768, i);
        m.mt_Flags |= MT_LINK;
      }
    }
  }
  // Needed after the flags were zeroed: it gives every track its MT_AUDIBLE back, as no mute or
  // solo is left.
  UpdateMixerButtons();
  SetValue(Control(kIdWidth), 100);
  for (MixerControl& f : faders) SetValue(&f, 90);
}

// Switches an AUX device output together with its send flag. The output and the return of the same
// AUX exclude each other, and which of them gives way depends on whether play is running.
void MixerConsole::AuxOut(int which, bool on) {
  ProjektInfo* p = MixerProjekt();
  const int box = which ? kIdAux2Out : kIdAux1Out;
  const int fButton = which ? kIdAux2F : kIdAux1F;
  const uint32_t out = which ? MM_AUX2OUT : MM_AUX1OUT, send = which ? MM_AUX2SEND : MM_AUX1SEND;
  const uint32_t ret = which ? MM_AUX2RETURN : MM_AUX1RETURN;
  uint32_t& flags = CurrentMixMaster->mm_Flags;
  // During play an active return wins: the click is undone and no flag changes.
  if (IsPlaying && on && (flags & ret)) {
    SetCheck(box, false);
    return;
  }
  // The output can change only while stopped and in a virtual project that plays on a single card.
  // Otherwise the box is set back to its flag and read again, so the code below works with the
  // stored state instead of the click.
  if (IsPlaying || !(IsVip(p) && p->pi_CardMode == VIPCARDS_SINGLE)) {
    UpdateMixerButtons();
    on = Checked(box);
  }
  if (on) {
    // While stopped the new output wins and the return is switched off, box and flag alike.
    if (flags & ret) {
      SetCheck(fButton, false);
      flags &= ~ret;
    }
    flags |= out | send;
  } else {
    flags &= ~(out | send);
  }
}

// Handles a click on any console button. Cases that break go on to the common end, which notes the
// change, refreshes the boxes and hands the focus to the play button; cases that return have done
// what they need themselves or have replaced this console.
void MixerConsole::OnButton(int id, bool checked) {
  ProjektInfo* p = MixerProjekt();
  uint32_t& mm = CurrentMixMaster->mm_Flags;
  auto setFlag = [&](uint32_t flag) { mm = checked ? mm | flag : mm & ~flag; };
  int s;
  switch (id) {
    case kIdPlayStop:
      if (p) TogglePlay(p, 0);
      return;
    case kIdWindowSize:
      // Builds a new console: nothing of this one may be touched after it.
      FlipMixerWindowSize();
      return;
    case kIdMasterLink: setFlag(MM_STEREO); break;
    case kIdMuteAux: setFlag(MM_AUXMUTE); break;
    case kIdMuteFx: setFlag(MM_FXBYPASS); break;
    case kIdResetMono: ResetPairs(false); break;
    case kIdResetStereo: ResetPairs(true); break;
    case kIdResetFx: ResetFx(); break;
    case kIdResetAux: ResetAux(); break;
    case kIdOsci: OpenMixerOscillograph(); break;
    case kIdResetPeaks:
      if (p) RepaintConsoleMeters(p, 1);
      break;
    case kIdAuxDevices: RunAuxDevicesDialog(); break;
    case 190:
      // Rebuilds the console: nothing of this one may be touched after it.
      LoadMixSetup();
      return;
    case 191:
      SaveMixSetup();
      FocusPlayStop();
      return;
    case 458:
      OpenMixerPlayParameters();
      FocusPlayStop();
      return;
    case 467: OnMixFileName(); return;
    case 469: OnMixToFile(checked); return;
    case kIdMasterF:
    case kIdAux1F:
    case kIdAux2F: OnPlugIns(id, checked); return;
    case kIdAux1Out: AuxOut(0, checked); NoteMixChange(); return;
    case kIdAux2Out: AuxOut(1, checked); NoteMixChange(); return;
    default:
      // The place of the id in the table is the level itself: the third button stores 2. The
      // refresh then unchecks the other three.
      if (auto it = std::find(std::begin(kMixLevelIds), std::end(kMixLevelIds), id); it != std::end(kMixLevelIds)) {
        if (p) p->pi_MixHeadroom = static_cast<int32_t>(it - std::begin(kMixLevelIds));
        UpdateMixerButtons();
      } else if (StripOf(&StripIds::plugIns, id) >= 0) {
        OnPlugIns(id, checked);
        return;
      } else if ((s = StripOf(&StripIds::mute, id)) >= 0) {
        ToggleStripFlag(s, checked, MT_MUTE);
      } else if ((s = StripOf(&StripIds::solo, id)) >= 0) {
        ToggleStripFlag(s, checked, MT_SOLO);
      } else if ((s = StripOf(&StripIds::autoRead, id)) >= 0) {
        ToggleStripFlag(s, checked, MT_AUTOREAD);
        // Relies on ToggleStripFlag having stored the new flag, which ShowStripCurves tests.
        ShowStripCurves(s);
        // A ganged partner had its flag switched too, so its curves are brought up as well.
        if (MixStrips[s]->mt_Flags & MT_LINK) ShowStripCurves(s ^ 1);
      } else if ((s = StripOf(&StripIds::name, id)) >= 0) {
        int index = 0;
        if (SampleInfo* t = StripTrackOf(p, s, &index)) {
          EditTrackInfo(p, t);
          // Read after the dialog, which may have changed the label. At most 7 characters are
          // taken, so a label that fills them needs no terminator.
          SetText(id, std::string(t->si_Label, strnlen(t->si_Label, 7)));
        }
        return;
      } else {
        for (int pair = 0; pair < 4; pair++)
          if (kPairIds[pair].gang == id) {
            // Both strips of the pair get the flag, so code that looks at either one finds the
            // gang.
            for (int k : {2 * pair, 2 * pair + 1})
              MixStrips[k]->mt_Flags = checked ? MixStrips[k]->mt_Flags | MT_LINK : MixStrips[k]->mt_Flags & ~MT_LINK;
          }
      }
      break;
  }
  // These three open something or repaint meters without altering the mix, so they do not count as
  // a change.
  if (id != kIdOsci && id != kIdAuxDevices && id != kIdResetPeaks) NoteMixChange();
  UpdateMixerButtons();
  FocusPlayStop();
}

// Gives the bank start a scroll code asks for, without fully limiting it: with 12 tracks and first
// 4, page right gives 12, and OnHScroll brings that back to 4. Codes not listed, such as dragging
// the thumb, keep the present start, so the bank moves only when the thumb is dropped.
int32_t StepStripScroll(int code, int32_t first, int32_t thumb, int32_t count) {
  const int32_t max = count - 1;
  switch (code) {
    case SB_LINELEFT: return std::max(first - 1, 0);
    case SB_LINERIGHT: return std::min(first + 1, max);
    case SB_PAGELEFT: return std::max(first - 8, 0);
    case SB_PAGERIGHT: return first + 8;
    case SB_LEFT: return 0;
    case SB_RIGHT: return std::max(count - 8, 0);
    case SB_THUMBPOSITION: return thumb;
    default: return first;
  }
}

void MixerConsole::OnHScroll(int code, int thumb) {
  ProjektInfo* p = MixerProjekt();
  if (!p) return;
  const int32_t count = TrackCount(p);
  // Tracks count from 0 inside and from 1 on the status line.
  if (code == SB_THUMBTRACK) Ui().ShowStatusText(0, "StartTrack " + std::to_string(thumb + 1));
  // Limits the start so that the bank stays full. With fewer than 8 tracks count - 8 is negative,
  // and the outer max makes it 0.
  const int32_t first = std::max(std::min(StepStripScroll(code, p->pi_MixerStartTrack, thumb, count), count - 8), 0);
  // Set before the test for an unchanged bank, so that a thumb dropped without effect still
  // returns to its place.
  scroll.pos = first;
  if (surface) surface->ScrollChanged();
  if (first == p->pi_MixerStartTrack) return;
  p->pi_MixerStartTrack = first;
  // Every strip first gets its scratch record, then those with a track are pointed at it. With 5
  // tracks strips 5 to 7 stay on scratch, so code can use all eight pointers without a null test.
  for (int k = 0; k < 8; k++) MixStrips[k] = &ScratchStrips[k];
  for (int k = 0; k < 8 && first + k < count; k++) MixStrips[k] = GetMixTrackPtr(p, first + k);
  // Builds a new console: nothing of this one may be touched after it.
  ReopenMixerWindow();
}

// Redraws the track behind a released knob, in virtual projects whose first track is stereo. A pan
// knob counts only while the track shows its pan curve.
void OnMixerKnobReleased(int id) {
  ProjektInfo* p = MixerProjekt();
  if (!IsVip(p) || !FirstTrackStereo(p)) return;
  int strip = -1;
  bool pan = false;
  // Pan knobs have one id per strip. The other knobs have three per strip in two runs: 1032 to
  // 1046 are strips 0 to 4, and 1053 to 1061 are strips 5 to 7, so 1056 gives 5 + 3 / 3 = 6. Ids
  // between the runs belong to no strip and are ignored.
  if (id >= 1024 && id <= 1031) strip = id - 1024, pan = true;
  else if (id >= 1032 && id <= 1046) strip = (id - 1032) / 3;
  else if (id >= 1053 && id <= 1061) strip = 5 + (id - 1053) / 3;
  int index = 0;
  SampleInfo* t = strip >= 0 ? StripTrackOf(p, strip, &index) : nullptr;
  if (!t || (pan && !(t->si_TrackFlags & TRK_SHOWPAN))) return;
  RedrawTrackAndPartner(p, t, index);
}

// Takes an undo step and redraws once the fader is let go, so a whole drag makes one step here.
// Nothing happens while the track does not show its volume curve.
void OnStripFaderReleased(int id) {
  const int strip = StripOf(&StripIds::fader, id);
  ProjektInfo* p = MixerProjekt();
  int index = 0;
  SampleInfo* t = strip >= 0 && IsVip(p) ? StripTrackOf(p, strip, &index) : nullptr;
  if (!t || !(t->si_TrackFlags & TRK_SHOWVOLUME)) return;
  CreateUndoProjekt(p);
  RedrawTrackAndPartner(p, t, index);
}
