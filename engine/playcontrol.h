#pragma once
// Play control: the play and stop commands, the play modes, the play window
// that the project's play options cut from it, the time-stamped play
// positions that let the display follow what is heard, and the real-time
// tests of the effect dialogs. ui thread.
#include <cstdint>

#include "model/services/engine.h"  // GetPlayPosition, IsProjektPlaying, RestartPlayback
#include "platform/msg/msg.h"
#include "view/services/play.h"

struct ProjektInfo;
struct PlayUnit;

// Play modes.
constexpr int32_t PLAYMODE_SINGLE = 0;
constexpr int32_t PLAYMODE_MULTIDEVICE = 1;
constexpr int32_t PLAYMODE_AUX = 2;
extern int32_t& PlayMode;

// The engine's current project: the project set up last for playing.
extern ProjektInfo*& PlayProjekt;
// 1 while a VIP multi-track recording runs that the play toggle started.
extern int32_t& MultiRecordPlay;
// The play option word of a project (pi_PlayOptions).
constexpr uint32_t PLAYOPT_WHOLE = 0x1;
constexpr uint32_t PLAYOPT_ONCE = 0x8;
constexpr uint32_t PLAYOPT_REVERSE = 0x10;
constexpr uint32_t PLAYOPT_INTO_RANGE = 0x40;
constexpr uint32_t PLAYOPT_FROM_CUT_START = 0x80;
constexpr uint32_t PLAYOPT_FROM_CUT_END = 0x100;
constexpr uint32_t PLAYOPT_TO_CUT_START = 0x200;
constexpr uint32_t PLAYOPT_TO_CUT_END = 0x400;
constexpr uint32_t PLAYOPT_OVER_CUT = 0x800;
constexpr uint32_t PLAYOPT_ONESHOT_MODES = 0xFC0;  // the bits TogglePlay clears

// The fastest play, either way: the buffers are sized for it.
constexpr double kMaxPlaySpeed = 2.0;

// The window that receives the device completions of play units: the main
// frame's queue window, handed over by the frame when it registers it (0:
// none yet).
void SetPlayCallbackWindow(MsgWindow window);
MsgWindow PlayCallbackWindow();

void TogglePlay(ProjektInfo* projekt, int preloadNote);
void TogglePlayProjekt(ProjektInfo* projekt, int selectAll);
int PreparePlay(ProjektInfo* projekt);
int StartPlay(ProjektInfo* projekt);
// Stops the engine's current project.
void StopPlay();
bool IsPlaybackRunning();
// The engine's start-up: numbers the units and counts the devices.
void InitPlayListLock();
void EndPlay(ProjektInfo* projekt);
int StartAllPlayUnits(ProjektInfo* projekt);
int IsUnitOfProjekt(ProjektInfo* projekt, int index);

int UpdatePlayWindow(PlayUnit* unit);
// The play options a unit follows (its own for a render unit, else its
// project's) and the speed it renders at (1 for a render unit).
uint32_t& UnitPlayOptions(PlayUnit* unit);
double UnitPlaySpeed(const PlayUnit* unit);
void AddPositionEntry(int32_t position);
// A meter entry of sb_PlayMeters (see below), due at the output frame count
// stamp.
void AddMeterEntry(int64_t stamp, int32_t left, int32_t right, int32_t track);
// Sixteen entries over frames played on from position. With loop > 0 the
// frames repeat a window of that many frames that starts (forwards) or ends
// (backwards) at position: each entry names where in it play is then.
void AddPositionEntries(PlayUnit* unit, int32_t position, int32_t frames, int32_t loop = 0);
void DrawPlayCursor(PlayUnit* unit);
// Where the play cursor of the project stands, as DrawPlayCursor drew it
// last (-1: none): the windows name it in their position line.
int32_t PlayCursorPosition(ProjektInfo* projekt);
// The unit whose clock the display follows: unit 0 in single play, else the
// master among the output devices (null: none).
PlayUnit* GetMasterPlayUnit(ProjektInfo* projekt);
// The frame timer's work while playing: the play cursor moves to the newest
// position heard, the meters are fed and decay.
void UpdatePlayDisplay(PlayUnit* unit);
// The engine's side of the model's GetPlayPosition, IsProjektPlaying and
// RestartPlayback (ModelEngine, installed by InstallEngine); everyone calls
// them by the model's names.
int32_t EngineGetPlayPosition(ProjektInfo* projekt);
bool EngineIsProjektPlaying(ProjektInfo* projekt);
// Plays on from the project's new selection when it is the one that plays.
void EngineRestartPlayback(ProjektInfo* projekt);
// Meter entries of sb_PlayMeters: ple_StartSample the stamp, ple_EndSample the
// track (-1 the master), ple_LevelLow and ple_LevelHigh the left and right peak.

int StartTestPlay(ProjektInfo* projekt, MsgWindow callbackWnd, int32_t sourceMode, int32_t channels);
void StopTestPlay();

// The Preload note of "Play with Preload" ("Buffers are ready, waiting for
// start..."): the dialog is the shell's; it installs it here.
using PreloadDialogFn = void (*)();
void SetPreloadDialogHook(PreloadDialogFn fn);
void RunPreloadDialog();

// Setup > Set Preroll Time: the dialog asks for milliseconds (0..100000)
// starting from the given value and gives the value entered, or -1 on Cancel.
using PrerollDialogFn = int32_t (*)(int32_t ms);
void SetPrerollDialogHook(PrerollDialogFn fn);
void RunPrerollDialog(ProjektInfo* projekt);

// What the views draw for the play cursor (PlayCursorFn and ScrubMouseFn are
// view/services/play.h's): the old and new play position of the project
// (-1: none) and whether the new one is to be drawn. Handed over by the
// views through that service; nothing is drawn without it.
void SetPlayCursorHook(PlayCursorFn fn);
// The track meters of the views (of the views' track headers): reset at
// set-up and end, fed with due meter entries, decayed. Installed by the views.
struct TrackMeterHooks {
  void (*reset)(ProjektInfo* projekt, int clearPeaks, int32_t samplesPerBuffer) = nullptr;
  void (*peak)(ProjektInfo* projekt, int32_t track, int32_t left, int32_t right) = nullptr;
  void (*decay)(ProjektInfo* projekt) = nullptr;
  void (*drawRecord)(ProjektInfo* projekt) = nullptr;  // the armed tracks' meters with their input peaks
};
void SetTrackMeterHooks(const TrackMeterHooks& hooks);
void ResetTrackMeters(ProjektInfo* projekt, int clearPeaks, int32_t samplesPerBuffer);
void DrawTrackRecordMeters(ProjektInfo* projekt);
// The sample position under the mouse for scrubbing: gives 1 and fills the
// sample, and the mouse's and the play position's x in the section under the
// mouse, or 0 when the mouse is over no section. Installed by the views.
void SetScrubMouseHook(ScrubMouseFn fn);
int ScrubMousePosition(ProjektInfo* projekt, int32_t playPos, int32_t* sample, int32_t* mouseX,
                       int32_t* playX);

// The clamps of the play speed: scrubbing and every render limit it to
// +-kMaxPlaySpeed.
double ClampPlaySpeed(double speed);
