#pragma once
// What the FFT filter's dialog and the spectral noise reduction's dialog do
// alike around their plot: what their window asks of them (PlotDialogRules),
// which project a test plays, the engine's words of an offline run, the
// real-time test's start and stop as the space bar left them, the display's
// draw mode and dB scale, and the larger play buffer both need while they
// are open. Each dialog keeps its own controls and ids and passes them in.
// ui thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/msg/msg.h"

struct FFTFilterSettings;
struct ProjektInfo;
struct SampleInfo;

namespace spectral {

// The rules behind a plot window (spectral/ui/plot_window.h): opened with
// the plot's top and bottom and the window the test's buffers come back to,
// commands by control id, scroll bars by their new value, OK and Cancel
// (false while anything plays: the dialog stays), the Advanced Settings
// window coming and going.
class PlotDialogRules {
 public:
  virtual ~PlotDialogRules() = default;

  // What the window shows.
  bool createCopy = false;
  bool okEnabled = true;

  virtual void Open(int plotTop, int plotBottom, MsgWindow window) = 0;
  virtual void Command(int id) = 0;
  virtual int ScrollRange(int bar) const = 0;
  virtual int ScrollValue(int bar) const = 0;
  virtual void Scroll(int bar, int value) = 0;
  virtual bool Ok() = 0;
  virtual bool Cancel() = 0;
  virtual void AdvancedOpened() = 0;
  virtual void AdvancedClosed() = 0;
  // The plot redrawn when its settings changed since it was last drawn.
  virtual void RedrawIfChanged() = 0;

  // The commands both dialogs have, each under its own ids: the display's
  // draw mode and dB scale, Play Orig., Preview and the four tests.
  struct CommonIds {
    int line, bars, dbLin, dbLog;
    int playOrig, preview, testMono, testStereo, left, right;
  };

 protected:
  // True when id was one of the common commands, done: a display choice is
  // held in the settings and shown, Play Orig. plays the tested project.
  bool CommonCommand(int id, FFTFilterSettings& settings, ProjektInfo* projekt, const CommonIds& ids);

 private:
  virtual void Preview() = 0;
  // A test button by its id.
  virtual void Test(int id) = 0;
};

// The rules behind an Advanced Settings window beside a plot window
// (spectral/ui/advanced_window.h): radios by id, the FFT size list by its
// index, an edit's text on every change (answering the text to write back,
// empty for none), Load Setup and Save Setup, and OK (false keeps the window
// open) and Cancel.
class AdvancedSettingsRules {
 public:
  virtual ~AdvancedSettingsRules() = default;

  // The Channels radios, and whether the lists have entries at all.
  bool channelsEnabled = true;
  bool listsFilled = true;

  virtual void Open() = 0;
  virtual std::vector<int> CheckedRadios() const = 0;
  virtual int ResolutionItem() const = 0;
  virtual std::string EditText(int id) const = 0;
  virtual void Radio(int id) = 0;
  virtual void ResolutionChosen(int index) = 0;
  virtual std::string EditChanged(int id, const std::string& text) = 0;
  virtual void LoadSetup() = 0;
  virtual void SaveSetup() = 0;
  virtual bool Ok() { return true; }
  virtual void Cancel() {}
};

// The project a test or "Play Orig." plays: the dialog's own one, or for an
// arrangement the project of its first selected object (none without one).
ProjektInfo* TestedProjekt(ProjektInfo* projekt);

// The engine's words of an offline run or a preview: both channels routed,
// nothing real-time.
void SetOfflineEngineWords();

// A test button pressed: the test stops when one plays (or the space bar
// started one), is left alone when the space bar just stopped it, and starts
// otherwise. The space bar's word is taken.
enum class TestStep { kStart, kStop, kLeave };
TestStep NextTestStep();
// The test started on the tested project with the dialog's source mode, and
// stopped.
void StartTest(ProjektInfo* tested, MsgWindow window, int32_t sourceMode, int channels);
void StopTest();
// The channels a stereo test plays: two tracks as two, else the first
// track's own.
int StereoTestChannels(ProjektInfo* tested, const SampleInfo* first);

// The real-time buffer at least `least` samples while a dialog runs, the
// user's own back when it closes; `saved`, when given, is where the user's
// is kept meanwhile (and what comes back).
class RealtimeBufferAtLeast {
 public:
  explicit RealtimeBufferAtLeast(int32_t least, int32_t* saved = nullptr);
  ~RealtimeBufferAtLeast();
  RealtimeBufferAtLeast(const RealtimeBufferAtLeast&) = delete;
  RealtimeBufferAtLeast& operator=(const RealtimeBufferAtLeast&) = delete;

 private:
  int32_t own_;
  int32_t* saved_;
};

}  // namespace spectral
