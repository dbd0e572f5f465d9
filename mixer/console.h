#pragma once
// The mixer window without its toolkit: the one console that is open
// (TheMixerDlg), its 82 faders and knobs, its value labels, toggle buttons,
// strip captions and scroll bar as data, what each control and button
// writes into the strips, the master and the tracks behind them, its ten
// level meters, and its opening, closing, re-opening and placement. The
// window side draws it and hands mouse and button work to it through a
// MixerSurface. ui thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/level_meter.h"
#include "mixer/controls.h"
#include "model/store/viewrecords.h"

struct ProjektInfo;
struct SampleInfo;
struct MixTrack;
struct EchoRecord;

constexpr int kMixerKnobs = 72;
constexpr int kMixerFaders = 10;
constexpr int kMixerMeters = 10;

// Control ids.
constexpr int kIdPlayStop = 101, kIdAuxDevices = 103, kIdWindowSize = 102, kIdStatus = 123;
constexpr int kIdMasterLink = 336, kIdMuteAux = 430, kIdMuteFx = 431;
constexpr int kIdResetMono = 426, kIdResetStereo = 427, kIdResetFx = 428, kIdResetAux = 429;
constexpr int kIdOsci = 235, kIdResetPeaks = 236, kIdAux1Out = 464, kIdAux2Out = 465;
constexpr int kIdScroll = 459, kIdMasterF = 345, kIdAux1F = 633, kIdAux2F = 634;
constexpr int kIdMasterFaderL = 439, kIdMasterFaderR = 440, kIdMasterLabel = 351;
constexpr int kIdWidth = 1000, kIdMasterLow = 1001, kIdMasterHigh = 1002, kIdMasterMid = 1003;
constexpr int kIdMasterThreshold = 1004, kIdMasterRatio = 1005, kIdAux2Return = 1006, kIdAux1Return = 1007;
constexpr int kMixLevelIds[4] = {441, 423, 425, 442};

// Per strip (0..7) and per pair (0..3).
struct StripIds {
  int aux1, aux2, echo, comp, high, mid, low, pan, fader, mute, solo, autoRead, name, plugIns;
};
extern const StripIds kStripIds[8];
struct PairIds {
  int aux1Label, aux2Label, echoLabel, compLabel, highLabel, midLabel, lowLabel, panLabel, gang;
};
extern const PairIds kPairIds[4];

// The window side of the console.
struct MixerSurface {
  virtual ~MixerSurface() = default;
  // A control, label, button (check or enabled state, caption) or the
  // scroll bar changed: the window shows it anew.
  virtual void ControlChanged(int /*id*/) {}
  virtual void TextChanged(int /*id*/) {}
  virtual void ButtonChanged(int /*id*/) {}
  virtual void ScrollChanged() {}
  // Every report of a control, as it arrives.
  virtual void Reported(int /*id*/, int /*value*/, int /*previous*/, int /*rightClick*/) {}
  virtual void FocusPlayStop() {}
  virtual bool ShiftHeld() { return false; }
  // The fader's rectangle in client pixels (false when the window lacks it).
  virtual bool FaderFrame(int /*id*/, MeterFrame* /*frame*/) { return false; }
  // A fill on the window's meter buffer, or null when there is none to draw
  // on; EndMeterFill shows what was filled.
  virtual MeterFill* BeginMeterFill() { return nullptr; }
  virtual void EndMeterFill() {}
  // The window's normal rectangle (screen pixels) and its placement.
  virtual bool NormalRect(int32_t* /*left*/, int32_t* /*top*/, int32_t* /*right*/, int32_t* /*bottom*/) {
    return false;
  }
  virtual void Place(int32_t /*left*/, int32_t /*top*/) {}
  // The console closes: the surface goes (the window once the handler that
  // closed it has returned).
  virtual void Retire() { delete this; }
};

struct ScrollState {
  int32_t max = 0, page = 8, pos = 0;
};

struct MixerConsole {
  MixerConsole();
  ~MixerConsole();
  MixerConsole(const MixerConsole&) = delete;
  MixerConsole& operator=(const MixerConsole&) = delete;

  bool small = false;
  MixerControl knobs[kMixerKnobs];
  MixerControl faders[kMixerFaders];
  std::map<int, std::string> texts;    // labels, captions, the status line
  std::map<int, bool> checks;          // toggle and radio buttons
  std::set<int> disabled;
  ScrollState scroll;
  MixerSurface* surface = nullptr;     // retired with the console

  MixerControl* Control(int id);
  bool Checked(int id) const;
  const std::string& Text(int id) const;

  // The report of every fader and knob.
  void OnControl(int id, int value, int previous, int rightClick);
  // Buttons: the check state of a box is the state it shows after the click.
  void OnButton(int id, bool checked);
  // A right click on an "F" button: its chain made and opened, the button down.
  void OnRightButton(int id);
  void OnHScroll(int code, int thumb);
  void OnShowWindow();
  // The window's set-up: the records copied from the tracks, the buttons
  // and every control from the records.
  void InitDialog();
  // The value labels between each pair's knobs show its first strip's
  // settings, as a turn of each knob would.
  void ShowPairLabels();

  // Internals the handlers share.
  void UpdateButtons();
  void ToggleStripFlag(int strip, bool on, uint32_t flag);
  void ResetFx();
  void ResetAux();
  void ResetPairs(bool stereo);
  void AuxOut(int which, bool on);
  // The "F" buttons, Mix to File and its target, the play parameters.
  void OnPlugIns(int id, bool pressed);
  void OnMixToFile(bool on);
  void OnMixFileName();
  void ShowMixToFile();
  void EnableFileButtons();
  void SetText(int id, const std::string& text);
  void SetCheck(int id, bool on);
  void Enable(int id, bool on);
  void FocusPlayStop();
};

// The open console, or null.
extern MixerConsole*& TheMixerDlg;

// Scroll codes of OnHScroll.
enum { SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
       SB_LEFT = 6, SB_RIGHT = 7 };
// The new first track of a scroll code, unclamped against the window.
int32_t StepStripScroll(int code, int32_t first, int32_t thumb, int32_t trackCount);

// --- writers shared with the resets and the setup files
void SetStripFader(int strip, double position);
void SetStripPan(int strip, double value);
void SetStripAuxSend(int which, int strip, double value);
void SetTrackVolume(ProjektInfo* projekt, SampleInfo* track, int index, int32_t word);
void SetTrackPan(ProjektInfo* projekt, SampleInfo* track, int32_t word, int index);
// Label texts.
std::string ShowSendLevelText(int value);
std::string ShowPanText(int value);
std::string ShowFaderLevelText(double position);
// The knob values records stand at: the nearest knob value, so that a value
// written from a knob reads back as that knob value.
int32_t EchoKnobOf(const EchoRecord& echo);
int32_t RatioKnobOf(float ratio);
int32_t EqKnobOf(float level);
int32_t ThresholdKnobOf(float thres);
int32_t PercentKnobOf(float factor);

// The open console's Mix to File box shows the VIP's flag when the console
// shows the VIP.
void MixerShowMixToFile(ProjektInfo* vip);
// Every toggle button of the open console from the records, after the
// audible flags are derived from mute and solo.
void UpdateMixerButtons();
// A VIP's mix changed: its change counter rises.
void NoteMixChange();

// --- meters: 0..7 the strips, 8 and 9 the master's channels.
extern LevelMeter (&MixerMeters)[kMixerMeters];
void LayoutMixerMeter(LevelMeter* meter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
void LayoutMixerMeters();
void PaintMixerMeters();
void RepaintConsoleMeters(ProjektInfo* projekt, int clearPeak);
void FeedMixerMeterPeak(ProjektInfo* projekt, int32_t index, int32_t left, int32_t right);
void StepMixerMeters(ProjektInfo* projekt);

// --- the window's life
// Opens the console (with the surface the window side makes, else headless)
// or closes it.
void MixerToggleWindow();
void CloseMixerWindow();
void ReopenMixerWindow();
void FlipMixerWindowSize();
// 1 while open, and after the main frame took the open window down (so the
// settings saved at the end keep it open for the next start).
int MixerIsOpen(int store);
// The window went with the main frame: the console closes without it.
void CloseMixerWithFrame(MixerConsole* console);
void StoreMixerPlacement();

// Release hooks of the controls.
void OnStripFaderReleased(int id);
void OnMixerKnobReleased(int id);
