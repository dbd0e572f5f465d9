#pragma once
// Resampling, time stretching and pitch shifting of a selection (effect
// types 17, 15 and 16) and the resampled copy of a whole project into a new
// project. The factor is "ResaFaktor" (new length = old length x factor),
// the splice stretcher's fade range "ResaDelta"; the rest of the choices
// are the Resampling dialog's record below. Tracks of 16-bit and float
// samples are processed; 8-bit tracks are left as they are. ui thread.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/store/write_failure.h"

struct ProjektInfo;

// The dialog's choices: rs_Algorithm 1 "Non Smooth/ Fast" (splice) or 2
// "Smooth" (phase vocoder), rs_Smoothness 0..4 (vocoder quality - 1),
// rs_Factor, rs_Ratio (1 / factor when pitch shifting, else the factor),
// rs_Mode 0..3 (change rate, change length and pitch, pitch, length),
// rs_FilterTaps 0 (linear) or 24 (sinc).
struct ResampleSettingsRecord {
  int32_t rs_Algorithm = 1;
  int32_t rs_Smoothness = 2;
  float rs_Factor = 1.1f;
  float rs_Ratio = 1.1f;
  int32_t rs_Mode = 3;
  int32_t rs_FilterTaps = 0;
  bool operator==(const ResampleSettingsRecord&) const = default;
};

// The time and pitch effects' run-time state (reset with the program's).
struct ResampleState {
  ResampleSettingsRecord settings;
  // Taken after every run; the preview compares against it.
  ResampleSettingsRecord last;
  bool resampleDialogOpened = false;
  // Change Sample Rate: the rate typed, the quality (1 linear, 2 and 3
  // sinc of 24 and 64 taps) and the preset button that matches the rate
  // (1..5, -3 none).
  int32_t csrRate = 44100;
  int32_t csrQuality = 2;
  int32_t csrPreset = 3;
  // DSP 4: the vocoder's quality and the values its dialog keeps.
  int32_t dsp4Quality = 3;
  int32_t dsp4BlockSize = 3;
  int32_t dsp4Overlap = 2;
  float dsp4Phase = 1.0f;
  bool dsp4FFTOn = true;
};
extern ResampleState& TheResampleState;
extern ResampleSettingsRecord& ResampleSettings;
extern ResampleSettingsRecord& LastResampleSettings;

// 1 when the settings equal those of the last run.
int ResampleSettingsUnchanged();
void SaveResampleSettings();

// The effect type of a dialog mode: 0 and 1 resample (17), 2 pitch (16),
// 3 stretch (15), anything else 1.
int ResampleModeType(int mode);

// The length the dialogs work from: a physical project's selection, a VIP's
// first selected object's span (0 when none); and the rate: the project's,
// or that of the object's source.
int32_t GetSourceLength(ProjektInfo* projekt);
int32_t GetSourceRate(ProjektInfo* projekt);

// The processors: frames [start, end) of every track of source into the
// same track of target at frame dest. Resample and stretch write
// trunc(n x ResaFaktor) frames; pitch shift stretches by 1 / ResaFaktor to
// dest + n and resamples that back to exactly n frames at dest (the target
// must hold dest + n + trunc(n / ResaFaktor) frames). 1 done; 0 when a
// kernel failed or the user aborted.
int ResampleRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest);
int TimeStretchRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest);
int PitchShiftRange(ProjektInfo* target, ProjektInfo* source, int32_t start, int32_t end, int32_t dest);

// The longest project a resampled copy may be.
constexpr int64_t kMaxNewProjektFrames = int64_t{1} << 30;

// A new project at the project's folder and kind holding its selection's
// length x factor, every track resampled (taps 0: linear; 8-bit and 16-bit
// tracks with taps, and float tracks always, through the sinc), its view
// sections, ranges and cursors scaled, at the rate given (0: round(factor x
// the project's rate)), named name once it has succeeded (files of that name
// replaced: the caller asked). Null when refused (a length past
// kMaxNewProjektFrames: 183), when the project could not be made (61240),
// or when the resampling failed or was aborted (the new project is closed,
// its files deleted, and the files of name are as they were).
ProjektInfo* MakeResampledProjekt(ProjektInfo* projekt, double factor, const std::string& name,
                                  const std::string& directory, int mode, int taps, int32_t rate = 0);

// What MakeResampledProjekt and DSP 4 share. A new project is made under a
// working name beside the name it is to have ("NAME~.HDP", or "NAME~2.HDP"
// when files of that are there), so that nothing of an old project of the
// name is touched until the run has succeeded; KeepNewProjekts then gives
// them their names, over the old projects' files, as one change (or none,
// after a box, when another running copy holds one of them: the new
// projects are then discarded). DiscardNewProjekt ends a new
// project that failed (closed, its files deleted); SayNoNewProjekt tells
// the user that the run was aborted, or failed, and left nothing.
ProjektInfo* MakeProjektLike(ProjektInfo* projekt, int64_t length, const std::string& name,
                             const std::string& directory, int32_t rate);
int KeepNewProjekts(const std::vector<std::pair<ProjektInfo*, std::string>>& kept);
void DiscardNewProjekt(ProjektInfo* made);
void SayNoNewProjekt();
// The project file, sample and overview files a project of `tracks` tracks
// like projekt's, named name in directory, is made of.
std::vector<std::string> NewProjektFiles(ProjektInfo* projekt, const std::string& directory,
                                         const std::string& name, int tracks);
// While it lives, a failed write of the new projects' working files is told
// under the names they are to have, never under the working names.
StoreWriteFailureNames ShownAsTarget(const std::vector<std::pair<ProjektInfo*, std::string>>& kept);
// The view settings, view records, ranges, cursors, change count and
// position fix-up of a new project made from projekt at a factor.
void FinishNewProjekt(ProjektInfo* projekt, ProjektInfo* made, double factor, int32_t rate);
