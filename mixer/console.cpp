/*
 * Keeps the state of the one open mixer console and runs its life: opening, set-up, closing and
 * remembering its position. MixerToggleWindow makes a console and its surface, lets InitDialog
 * fill the controls from the strip and master records and OnShowWindow the captions, and then
 * publishes it in TheMixerDlg. The setters change the console's own data first and tell the
 * surface second, so a console without a surface holds the same values. Closing stores the
 * placement while the console is still published, then deletes it, and the destructor retires the
 * surface.
 */
#include "mixer/console.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "mixer/services/window.h"
#include "mixer/strips.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "mixer/fader_law.h"

// One row per strip, in the field order of StripIds. The knob ids of all rows fill 1008 to 1071,
// right after the master's 1000 to 1007, which lets Control index the knobs by id. Within a row
// they are not consecutive.
const StripIds kStripIds[8] = {
    {1008, 1009, 1047, 1048, 1033, 1032, 1034, 1024, 424, 331, 333, 337, 449, 346},
    {1010, 1011, 1049, 1050, 1036, 1035, 1037, 1025, 432, 332, 334, 338, 453, 347},
    {1012, 1013, 1051, 1052, 1039, 1038, 1040, 1026, 433, 365, 364, 339, 450, 348},
    {1014, 1015, 1062, 1063, 1042, 1041, 1043, 1027, 434, 367, 368, 340, 454, 349},
    {1016, 1017, 1064, 1065, 1045, 1044, 1046, 1028, 435, 388, 387, 341, 451, 350},
    {1018, 1019, 1066, 1067, 1054, 1053, 1055, 1029, 436, 390, 391, 342, 455, 352},
    {1020, 1021, 1068, 1069, 1057, 1056, 1058, 1030, 437, 411, 410, 343, 452, 353},
    {1022, 1023, 1070, 1071, 1060, 1059, 1061, 1031, 438, 413, 414, 344, 456, 354},
};

const PairIds kPairIds[4] = {
    {375, 376, 409, 415, 395, 396, 397, 386, 335},
    {380, 381, 417, 416, 400, 399, 398, 392, 366},
    {382, 383, 419, 418, 405, 404, 403, 393, 389},
    {384, 385, 421, 420, 408, 407, 406, 394, 412},
};

namespace {

struct WindowState {
  MixerConsole* dlg = nullptr;
  bool openWhenFrameWent = false;  // the window went with the main frame
  LevelMeter meters[kMixerMeters] = {};
};
WindowState g_window;
// The pointer is cleared before the delete, so code reached from the destructor finds no open
// console.
void ResetWindowState() {
  MixerConsole* open = g_window.dlg;
  g_window.dlg = nullptr;
  delete open;
  g_window.openWhenFrameWent = false;
  for (LevelMeter& m : g_window.meters) m = LevelMeter{};
}
const bool kRegistered = RegisterStateReset(&ResetWindowState);

// Text returns a reference, so its answer for an unknown id must outlive the call.
const std::string kEmpty;

// Fader ids have a gap: 424 is slot 0, and 432 to 440 are slots 1 to 9, which puts the master's
// 439 and 440 in slots 8 and 9. Other ids give -1.
int FaderIndex(int id) {
  if (id == 424) return 0;
  if (id >= 432 && id <= 440) return id - 431;
  return -1;
}

// Rounds halves away from zero. NaN and infinities become 0, and clamping to the 16-bit range
// comes before lround so that its result always fits.
int32_t Nearest(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

MixerConsole*& TheMixerDlg = g_window.dlg;
LevelMeter (&MixerMeters)[kMixerMeters] = g_window.meters;

MixerConsole::MixerConsole() = default;
MixerConsole::~MixerConsole() {
  if (surface) surface->Retire();
}

MixerControl* MixerConsole::Control(int id) {
  if (id >= 1000 && id < 1000 + kMixerKnobs) return &knobs[id - 1000];
  const int f = FaderIndex(id);
  return f >= 0 ? &faders[f] : nullptr;
}

// Looks up with find, since operator[] would insert an entry; a button never set counts as
// unchecked.
bool MixerConsole::Checked(int id) const {
  auto it = checks.find(id);
  return it != checks.end() && it->second;
}

const std::string& MixerConsole::Text(int id) const {
  auto it = texts.find(id);
  return it == texts.end() ? kEmpty : it->second;
}

void MixerConsole::SetText(int id, const std::string& text) {
  texts[id] = text;
  if (surface) surface->TextChanged(id);
}

// The surface hears of a real change only, whereas SetText reports each call.
void MixerConsole::SetCheck(int id, bool on) {
  const bool was = Checked(id);
  checks[id] = on;
  if (surface && was != on) surface->ButtonChanged(id);
}

// The set holds the disabled ids, so enabling erases and disabling inserts. Both results tell
// whether the set changed, and a repeated call does not redraw the button.
void MixerConsole::Enable(int id, bool on) {
  if (on ? disabled.erase(id) > 0 : disabled.insert(id).second)
    if (surface) surface->ButtonChanged(id);
}

void MixerConsole::FocusPlayStop() {
  if (surface) surface->FocusPlayStop();
}

// A decay of 16384 stands at knob 100, and 8192 at 50.
int32_t EchoKnobOf(const EchoRecord& e) { return Nearest(e.echo_Decay * 100.0 / 16384); }
// Ratio 1 is knob 0 and each knob step adds 0.05, so a ratio of 3 gives 40.
int32_t RatioKnobOf(float ratio) { return Nearest((static_cast<double>(ratio) - 1) * 20); }
// Level 0 sits at knob 100 with five steps per unit: -20 gives 0, +6 gives 130.
int32_t EqKnobOf(float level) { return Nearest(static_cast<double>(level) * 5 + 100); }
// The sign flips, so a lower threshold means a higher knob: -10 gives 33.33, rounded to 33, the
// default InitDialog sets for this knob.
int32_t ThresholdKnobOf(float thres) { return Nearest(-static_cast<double>(thres) / 0.3000030000300003); }
int32_t PercentKnobOf(float factor) { return Nearest(static_cast<double>(factor) * 100); }

void MixerConsole::InitDialog() {
  ProjektInfo* p = MixerProjekt();
  if (surface) {
    const Settings& s = TheSettings;
    surface->Place(small ? s.SmallMixerWindowLeft : s.MixerWindowLeft, small ? s.SmallMixerWindowTop : s.MixerWindowTop);
  }
  // Must come first, because the buttons and controls below are set from the records this fills.
  SetMixFromTracks(p);
  // No control reports while the window sets itself up: it is not yet the
  // open console, so its buttons are set here, not through it.
  UpdateMixerButtons();
  if (TheMixerDlg != this) UpdateButtons();
  const MixMaster& mm = *CurrentMixMaster;
  const bool stereoTracks = (mm.mm_Flags & MM_STEREOTRACKS) != 0;
  for (int s = 0; s < 8; s++) {
    const MixTrack& m = *MixStrips[s];
    const StripIds& ids = kStripIds[s];
    // Record values can lie beyond a control's travel, so they are clamped to 0..max; the record
    // itself keeps its value.
    auto init = [&](int id, int16_t max, int16_t def, uint32_t colour, int32_t value) {
      InitControl(Control(id), id, max, def, colour, std::clamp<int32_t>(value, 0, max), this);
    };
    init(ids.aux1, kKnobMax, 0, kColourAux, PercentKnobOf(m.mt_Aux1Send));
    init(ids.aux2, kKnobMax, 0, kColourAux, PercentKnobOf(m.mt_Aux2Send));
    init(ids.echo, kKnobMax, 0, kColourEcho, EchoKnobOf(m.mt_Echo));
    init(ids.comp, kKnobMax, 0, kColourDynamics, RatioKnobOf(m.mt_Dynamics.dyn_Ratio));
    init(ids.high, kKnobMax, 100, kColourEq, EqKnobOf(m.mt_EQ[2].eqb_Level));
    init(ids.mid, kKnobMax, 100, kColourEq, EqKnobOf(m.mt_EQ[1].eqb_Level));
    init(ids.low, kKnobMax, 100, kColourEq, EqKnobOf(m.mt_EQ[0].eqb_Level));
    // Without stereo tracks the strips default to alternating sides: even strips to 0, odd ones to
    // 200.
    init(ids.pan, kKnobMax, stereoTracks ? 100 : (s % 2 ? 200 : 0), kColourPan, PercentKnobOf(m.mt_Pan));
    init(ids.fader, kFaderMax, 90, kColourEq, Nearest(m.mt_FaderPos));
  }
  auto init = [&](int id, int16_t max, int16_t def, uint32_t colour, int32_t value) {
    InitControl(Control(id), id, max, def, colour, std::clamp<int32_t>(value, 0, max), this);
  };
  init(kIdWidth, kKnobMax, 100, kColourPan, mm.mm_Width);
  init(kIdMasterLow, kKnobMax, 100, kColourEq, EqKnobOf(mm.mm_EQ[0].eqb_Level));
  init(kIdMasterMid, kKnobMax, 100, kColourEq, EqKnobOf(mm.mm_EQ[1].eqb_Level));
  init(kIdMasterHigh, kKnobMax, 100, kColourEq, EqKnobOf(mm.mm_EQ[2].eqb_Level));
  init(kIdMasterThreshold, kKnobMax, 33, kColourDynamics, ThresholdKnobOf(mm.mm_Dynamics.dyn_Thres));
  init(kIdMasterRatio, kKnobMax, 0, kColourDynamics, RatioKnobOf(mm.mm_Dynamics.dyn_Ratio));
  init(kIdAux1Return, kKnobMax, 100, kColourAux, PercentKnobOf(mm.mm_Aux1Return));
  init(kIdAux2Return, kKnobMax, 100, kColourAux, PercentKnobOf(mm.mm_Aux2Return));
  init(kIdMasterFaderL, kFaderMax, 90, kColourEq, Nearest(mm.mm_FaderL));
  init(kIdMasterFaderR, kFaderMax, 90, kColourEq, Nearest(mm.mm_FaderR));
  // The plug-in chains' "F" buttons and the play parameters wait for the
  // areas that handle them; there is no help.
  EnableFileButtons();
  Enable(9, false);
  SetText(kIdMasterLabel, "0 dB");
  SetText(360, "Ratio");
  SetText(361, "Thresh.");
  ShowPairLabels();
}

void MixerConsole::OnShowWindow() {
  ShowMixToFile();
  ProjektInfo* p = MixerProjekt();
  if (!p) return;
  const int32_t count = TrackCount(p);
  // The scroll range ends at the last track's index, and a page is the eight strips shown.
  scroll = {count - 1, 8, p->pi_MixerStartTrack};
  if (surface) surface->ScrollChanged();
  SampleInfo* first = GetTrack(p, 0);
  // With a mono first track the second AUX send is switched off in the master flags as well as
  // disabled on screen.
  if (first && first->si_Channels == 1) {
    Enable(kIdAux2Out, false);
    Enable(kIdAux2F, false);
    CurrentMixMaster->mm_Flags &= ~MM_AUX2SEND;
  }
  for (int k = 0; k < 8; k++) {
    // Strips past the last track show their zero-based index: with 6 tracks and start track 4, the
    // third strip reads "T 6". Real labels are cut to 7 characters.
    const int32_t index = p->pi_MixerStartTrack + k;
    SampleInfo* t = index < count ? GetTrack(p, index) : nullptr;
    SetText(kStripIds[k].name, t ? std::string(t->si_Label, strnlen(t->si_Label, 7)) : "T " + std::to_string(index));
  }
}

void NoteMixChange() {
  ProjektInfo* p = MixerProjekt();
  if (p && p->pi_Kind == PROJEKT_VIRTUAL) p->pi_Changes++;
}

// --- the window's life

void StoreMixerPlacement() {
  MixerConsole* c = TheMixerDlg;
  int32_t l, t, r, b;
  if (!c || !c->surface || !c->surface->NormalRect(&l, &t, &r, &b)) return;
  Settings& s = TheSettings;
  auto w = [](int32_t v) { return static_cast<int16_t>(v); };
  // The flag chooses which set of settings is written, so it must still describe the window being
  // closed.
  if (CurrentMixMaster->mm_Flags & MM_SMALLWINDOW) {
    s.SmallMixerWindowLeft = w(l), s.SmallMixerWindowTop = w(t), s.SmallMixerWindowRight = w(r),
    s.SmallMixerWindowBottom = w(b);
  } else {
    s.MixerWindowLeft = w(l), s.MixerWindowTop = w(t), s.MixerWindowRight = w(r), s.MixerWindowBottom = w(b);
  }
}

void CloseMixerWindow() {
  MixerConsole* c = TheMixerDlg;
  if (!c) return;
  StoreMixerPlacement();
  // Comes after StoreMixerPlacement, which reads this pointer, and before the delete, so no
  // dangling pointer is left.
  TheMixerDlg = nullptr;
  // The window side lets go of its widgets after the handler that closed
  // it has returned.
  delete c;
}

void MixerToggleWindow() {
  if (TheMixerDlg) {
    CloseMixerWindow();
    return;
  }
  g_window.openWhenFrameWent = false;
  auto* c = new MixerConsole;
  c->small = (CurrentMixMaster->mm_Flags & MM_SMALLWINDOW) != 0;
  c->surface = MakeMixerSurface(c);
  c->InitDialog();
  c->OnShowWindow();
  // Published last: InitDialog compares this pointer with itself to tell that it is still setting
  // up.
  TheMixerDlg = c;
}

// Closing does nothing when no console is open, so this always ends with an open one.
void ReopenMixerWindow() {
  CloseMixerWindow();
  MixerToggleWindow();
}

void FlipMixerWindowSize() {
  // The close comes before the flag flips; otherwise the old window's position would be stored
  // under the other size.
  CloseMixerWindow();
  CurrentMixMaster->mm_Flags ^= MM_SMALLWINDOW;
  MixerToggleWindow();
}

int MixerIsOpen(int store) {
  if (store && TheMixerDlg) StoreMixerPlacement();
  return TheMixerDlg || g_window.openWhenFrameWent ? 1 : 0;
}

void CloseMixerWithFrame(MixerConsole* console) {
  // Dropping the surface first keeps the destructor from retiring a window that is already going.
  // The flag set below makes MixerIsOpen still answer 1.
  console->surface = nullptr;
  if (TheMixerDlg == console) {
    TheMixerDlg = nullptr;
    g_window.openWhenFrameWent = true;
  }
  delete console;
}
