/*
 * Keeps the Synchronization dialog's choices and applies them to the settings, the run state and
 * the MIDI ports. The constructor closes the ports and loads the stored choices, Paint fills the
 * fields, and OnOK opens the ports again. Tempi, pre-roll, offset and FX go into TheSettings as
 * they are edited, while boxes, devices, frame rate and velocity wait in the object until OnOK
 * accepts them.
 */
#include "engine/sync/sync_dialog.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/bar_snap.h"
#include "edit/time_text.h"
#include "engine/sync/state.h"
#include "engine/sync/sync.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "platform/midi/midi.h"
#include "platform/ui/messages.h"
#include "shell/frame.h"
#include "shell/services/time_display.h"
#include "view/formats.h"

namespace {

// Indexed by SyncCheck, so the order must be that of the enum.
constexpr uint32_t kCheckBits[kSyncChecks] = {SYNC_CLOCK_IN,   SYNC_CLOCK_OUT, SYNC_SMPTE_IN,      SYNC_MTC_OUT,
                                               SYNC_CHASE_LOCK, SYNC_MEDIA_IN,  SYNC_HARDWARE_PITCH};
// The inverse of the switch in the constructor; a change to one needs the same in the other.
constexpr int kTypeOfIndex[4] = {5, 4, 3, 2};
constexpr int kDisplayRateOfIndex[4] = {24, 25, 30, 30};

// The fallback keeps the offset conversions working without a project and keeps the divisor from
// being 0.
int32_t Rate(const ProjektInfo* p) { return p && p->pi_Rate > 0 ? p->pi_Rate : 44100; }

// A whole field that is an integer: blanks around, an optional sign, digits.
bool WholeInteger(const std::string& text, int64_t* value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // At most 12 digits are taken, so strtoll cannot overflow; a 13th is left over and the text is
  // refused. " +42 " gives 42, "42x" fails and leaves value untouched.
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - digits < 12) ++i;
  if (i == digits) return false;
  const std::string number = text.substr(start, i - start);
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i != text.size()) return false;
  *value = std::strtoll(number.c_str(), nullptr, 10);
  return true;
}

// The SMPTE unit and the display rate for the current project, and the
// Time Display opened.
void ShowTimeCode(int displayRate) {
  // Without a project the display rate stays as it is and only the Time Display opens.
  if (ProjektInfo* p = CurrentProjekt) {
    p->pi_Unit = UNIT_SMPTE;
    SmpteFrameRate = displayRate;
    if (p->pi_ShowGrid)
      RedrawProjekt(p);
    else
      ShowRangeText(p, 0);
  }
  OpenTimeDisplay();
}

// Null until a window is installed; running the dialog does nothing then.
void (*g_hook)(ProjektInfo*) = nullptr;

}  // namespace

int32_t ParseLeadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Limited after every digit, so v stays far from the 64-bit end however long the text is.
    // "99999999999" gives 2147483647, and "-12ms" gives -12.
    if (v > INT32_MAX) v = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

SyncDialogRules::SyncDialogRules(ProjektInfo* projekt) : projekt_(projekt) {
  TheSyncState.dialogProjekt = projekt;
  // Must come before OnOK changes the port numbers, as closing goes by the stored ones. Nothing
  // but OnOK opens the ports here, so a cancelled dialog leaves them shut.
  midisync::CloseMidiSyncPorts();
  for (int i = 0; i < midiInGetNumDevs(); ++i) inputs_.push_back(MidiInDeviceName(i));
  for (int i = 0; i < midiOutGetNumDevs(); ++i) outputs_.push_back(MidiOutDeviceName(i));
  const Settings& s = TheSettings;
  // The same order as the list numbers, which OnOK uses to write them back.
  const int stored[5] = {s.SyncMidiIn, s.SyncMidiOut, s.SyncSMPTEIn, s.SyncSMPTEOut, s.SyncMediaIn};
  for (int i = 0; i < 5; ++i) devices_[i] = stored[i];
  switch (s.SyncSMPTEType) {
    case 5: frameRate_ = 0; break;
    case 4: frameRate_ = 1; break;
    case 3: frameRate_ = 2; break;
    case 2: frameRate_ = 3; break;
    // A stored type outside 2 to 5 falls back on the button used earlier in this run.
    default: frameRate_ = TheSyncState.frameRateIndex; break;
  }
  for (int b = 0; b < kSyncChecks; ++b) checks_[b] = (s.SyncFlags & kCheckBits[b]) != 0;
}

SyncDialogRules::Fields SyncDialogRules::Paint() {
  Settings& s = TheSettings;
  // Only an exact 0 is replaced here; a negative tempo is still shown and is corrected in OnOK.
  if (s.SyncBPM == 0) s.SyncBPM = 120;
  if (s.SyncOutBPM == 0) s.SyncOutBPM = 120;
  if (s.SyncFX == 0.0) s.SyncFX = 1.0;
  if (s.SyncFX2 == 0.0) s.SyncFX2 = 1.0;
  if (TheSyncState.velocity == 0) TheSyncState.velocity = 100;
  Fields f;
  f.offsetMs = std::to_string(s.SyncSMPTEOffset);
  // The offset is kept in ms but formatted from samples: 1500 ms at 44100 is 66150.
  f.smpte = FormatSMPTE(projekt_, static_cast<int64_t>(static_cast<double>(s.SyncSMPTEOffset) * Rate(projekt_) * 0.001));
  f.bpmIn = std::to_string(s.SyncBPM);
  f.bpmOut = std::to_string(s.SyncOutBPM);
  char fx[64];
  std::snprintf(fx, sizeof fx, "%f", s.SyncFX);
  f.fx = fx;
  f.preRoll = std::to_string(s.SyncPreRollFrames);
  f.velocity = std::to_string(TheSyncState.velocity);
  // Remembered as if typed, so that OnOK accepts a velocity field nobody touched.
  velocityText_ = f.velocity;
  return f;
}

// Stored at every change, so cancelling does not undo it. An emptied field stores 0, which
// SyncInputTempo reads as 120.
void SyncDialogRules::OnInputTempo(const std::string& text) { TheSettings.SyncBPM = ParseLeadingInt(text); }
void SyncDialogRules::OnOutputTempo(const std::string& text) { TheSettings.SyncOutBPM = ParseLeadingInt(text); }
void SyncDialogRules::OnPreRoll(const std::string& text) { TheSettings.SyncPreRollFrames = ParseLeadingInt(text); }

std::string SyncDialogRules::OnOffsetMsLeft(const std::string& text) {
  TheSettings.SyncSMPTEOffset = ParseLeadingInt(text);
  return FormatSMPTE(projekt_,
                     static_cast<int64_t>(static_cast<double>(TheSettings.SyncSMPTEOffset) * Rate(projekt_) * 0.001));
}

std::string SyncDialogRules::OnSmpteLeft(const std::string& text) {
  // The display rate follows the button at once, and stays when the dialog
  // is then cancelled.
  SmpteFrameRate = kDisplayRateOfIndex[frameRate_ & 3];
  const int64_t samples = edit::SmpteTextToSamples(projekt_, text);
  // The multiplication is done in 64 bits before the division: 66150 samples at 44100 are 1500 ms.
  TheSettings.SyncSMPTEOffset = static_cast<int32_t>(samples * 1000 / Rate(projekt_));
  return std::to_string(TheSettings.SyncSMPTEOffset);
}

std::string SyncDialogRules::OnFxLeft(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text without a leading number, zero, infinity and NaN all fall back to 1.0. A number with
  // other text behind it is accepted, and the text is shown as typed.
  if (end == text.c_str() || v == 0.0 || !std::isfinite(v)) {
    TheSettings.SyncFX = 1.0;
    return "1.0";
  }
  TheSettings.SyncFX = v;
  return text;
}

void SyncDialogRules::OnCheck(int box, bool on) {
  checks_[box] = on;
  // The first four boxes act as a group: a click on one clears the other three, even when it
  // switches that one off. The remaining boxes are independent.
  if (box <= kSyncCheckMtcOut)
    for (int other = 0; other <= kSyncCheckMtcOut; ++other)
      if (other != box) checks_[other] = false;
}

void SyncDialogRules::OnDevice(int list, int index) {
  if (list >= 0 && list < 5) devices_[list] = index;
}

// The velocity is checked before anything is written, so a refusal leaves settings and ports as
// they were. A port that fails to open later does not keep the dialog open: the result is still
// true.
bool SyncDialogRules::OnOK() {
  int64_t velocity = 0;
  if (!WholeInteger(velocityText_, &velocity)) {
    MessageBoxText(kPromptInteger);
    return false;
  }
  if (velocity < 1 || velocity > 20000) {
    MessageBoxText(PromptIntegerBetween(1, 20000));
    return false;
  }
  Settings& s = TheSettings;
  s.SyncMidiIn = devices_[0];
  s.SyncMidiOut = devices_[1];
  s.SyncSMPTEIn = devices_[2];
  s.SyncSMPTEOut = devices_[3];
  s.SyncMediaIn = static_cast<int16_t>(devices_[4]);
  // Touches the seven box bits alone; the running and armed bits in the same word survive.
  for (int b = 0; b < kSyncChecks; ++b) {
    if (checks_[b])
      s.SyncFlags |= kCheckBits[b];
    else
      s.SyncFlags &= ~kCheckBits[b];
  }
  auto& st = TheSyncState;
  st.frameRateIndex = frameRate_ & 3;
  st.velocity = static_cast<int32_t>(velocity);
  s.SyncSMPTEType = kTypeOfIndex[st.frameRateIndex];
  const int displayRate = kDisplayRateOfIndex[st.frameRateIndex];
  // A tempo of 0 would divide every song-position conversion.
  if (s.SyncBPM < 1) s.SyncBPM = 120;
  if (s.SyncOutBPM < 1) s.SyncOutBPM = 120;
  // Start values until the first arming works out its own; the time-code jump check uses them
  // before that. At tempo 120 the clocks are 120 * 4000 / 2500 = 192.
  st.preloadTime = 4000;
  st.preloadClocks = s.SyncBPM * 4000 / 2500;
  // Read only now because it depends on the chase-lock bit and the velocity stored above.
  const int32_t velocityArg = SyncVelocityArgument();
  // A port that will not open says why, and its box is cleared.
  auto refused = [](uint32_t bit) {
    // The bit is cleared in the settings, so the handlers do not send to or expect data from a
    // port that is shut.
    MessageBoxText("The MIDI port cannot be opened: " + MidiLastError());
    TheSettings.SyncFlags &= ~bit;
  };
  const int32_t rate = CurrentProjekt ? CurrentProjekt->pi_Rate : 0;
  if (s.SyncFlags & SYNC_CLOCK_OUT) {
    if (DLLMidiOutOpen(s.SyncMidiOut, MIDI_PORT_CLOCK) == 0)
      DLLTimerStart(0, 4);
    else
      refused(SYNC_CLOCK_OUT);
  }
  if (s.SyncFlags & SYNC_MTC_OUT) {
    if (DLLMidiOutOpen(s.SyncSMPTEOut, MIDI_PORT_MTC) == 0) {
      DLLTimerStart(0, 4);
      ShowTimeCode(displayRate);
    } else {
      refused(SYNC_MTC_OUT);
    }
  }
  if (s.SyncFlags & SYNC_CLOCK_IN) {
    // Messages from the input go to the frame's window, and the parameters follow once the port is
    // open.
    if (DLLMidiInOpen(s.SyncMidiIn, FrameMsgWindow) == 0) {
      DLLMidiInStart();
      DLLSetSyncParameters(SYNC_MODE_CLOCK_IN, rate, s.SyncBPM, st.preloadClocks, 0, velocityArg);
    } else {
      refused(SYNC_CLOCK_IN);
    }
  }
  if (s.SyncFlags & SYNC_SMPTE_IN) {
    if (DLLMidiInOpen(s.SyncSMPTEIn, FrameMsgWindow) == 0) {
      DLLMidiInStart();
      DLLSetSyncParameters(SYNC_MODE_MTC_IN, rate, s.SyncSMPTEOffset, s.SyncSMPTEType, 0, velocityArg);
      ShowTimeCode(displayRate);
    } else {
      refused(SYNC_SMPTE_IN);
    }
  }
  return true;
}

void SetSyncDialogHook(void (*hook)(ProjektInfo*)) { g_hook = hook; }

void RunSyncDialogRules(ProjektInfo* projekt) {
  if (g_hook) g_hook(projekt);
}
