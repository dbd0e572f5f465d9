#pragma once
// Normalize: the peak of a span found from the overview where whole blocks
// lie inside it and from the data only at its two ends, the scaling of the
// span (in place or into a copy) to a percentage of full scale, the volumes
// of a VIP's selected objects set from their sources' peak, and Switch
// Channels. Every pass walks the data page by page through sample pointers,
// shows its progress and stops when the long action is aborted. 8- and
// 16-bit tracks are clipped to their bounds; 4-byte float tracks are scaled
// at their own (24-bit) scale, unclipped. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// The peak found when the Normalize dialog was started: the divisor of every
// normalize run and preview after it.
extern int32_t& NormalizePeak;

// The working record of dialog 105 and its rules.
struct NormalizeDialogRecord {
  ProjektInfo* projekt = nullptr;
  float percent = 100.0f;  // target level in percent of full scale, 0..400
  int createCopy = 0;      // bit 0x1 of UndoFunctionFlags
  int32_t peak = 0;
  int32_t fullScale = 32767;

  // The level in dB of the percent (edit 466, "%4.2g").
  std::string LevelText() const;
  // The gain that will be applied (static 249): "%+3.3f dB", or "-90 dB".
  std::string DifferenceText() const;
  // The percent edit's text after the fader or the dB edit moved it.
  std::string PercentText(const char* format) const;
  // The fader's value 0..400 (whole percent, clamped).
  int FaderValue() const;
  // The dB edit's text left: percent = 10^(dB / 20) x 100; false (nothing
  // changed) when the text is no number or the level shown for the percent
  // (two digits of it: passing through the field must not round 70.5 % to
  // the 70.79 % of a whole dB).
  bool SetLevelText(const std::string& text);
  // The percent edit's text (at most 10 characters read); false when no number.
  bool SetPercentText(const std::string& text);
  // OK is allowed: the percent lies in 0..400.
  bool Valid() const { return percent >= 0.0f && percent <= 400.0f; }
};

// Button "Preview" of dialog 105: the dialog's percent becomes the setting
// (kept even when the dialog is then cancelled) and the selection is
// previewed normalized. Whether the preview is there to be offered.
void PreviewNormalize(const NormalizeDialogRecord& record);
bool CanPreviewNormalize();

// Dialog 105 for the project's selection (a VIP: its selected objects).
// Finds NormalizePeak first; zero peak: message 265 and 0. OK stores the
// percent ("NormFaktor") and the Create Copy bit and gives 1; Cancel 0.
int RunNormalizeDialog(ProjektInfo* projekt, PlayListEntry* firstSelected);

// The selection of every track scaled in place by NormalizePercent x full
// scale / peak. 0 for an empty selection ("No range marked!") or when the
// pass was aborted or a page could not be had; 1 when done (a zero peak
// changes nothing).
int NormalizeRange(ProjektInfo* projekt, int32_t peak);
// Frames [start, end) of every source track scaled into the destination
// track of the same index from frame target on. 0 for an empty span or an
// aborted or failed pass.
int NormalizeRangeTo(ProjektInfo* source, ProjektInfo* destination, int32_t start, int32_t end, int32_t target,
                     int32_t peak);

// The largest absolute value of frames [start, end) exactly: the overview
// for the blocks inside, the data at both ends.
double GetTrackRangePeak(SampleInfo* track, int32_t start, int32_t end);
// The largest over the tracks, truncated; stops once a track's full scale is met.
int32_t GetRangePeak(ProjektInfo* projekt, int32_t start, int32_t end);
// The largest over the source spans of the VIP's selected objects.
int32_t GetSelectedObjectsPeak(ProjektInfo* vip);

// Normalize Object (virt.): every selected object's volume becomes its
// source's full scale / peak x 65535 (65535 is unity; above it a gain the
// renderer applies). One undo level. 1 when volumes were set, 0 otherwise.
int NormalizeObjectsVirtual(ProjektInfo* vip);

// Left and right exchanged over frames [start, end): the two channels of an
// interleaved first track, else the two tracks of a two-track project.
// 0 without a project, for an empty span ("No range marked!"), for a mono
// project ("Cannot switch Channels in a mono project!", nothing changed,
// not counted as a change) and for an aborted or failed pass.
int SwitchChannels(ProjektInfo* projekt, int32_t start, int32_t end);

namespace effects {
// Values [start, end) of one track (its own positions, channels counted)
// scaled by factor in place: truncated and clipped for 8/16 bits, plain for
// float; its overview follows the new values. 1 when done.
int NormalizeTrackChain(SampleInfo* track, int32_t start, int32_t end, float factor, int index, int tracks);
// The same from a source track into a destination track at target.
int NormalizeTrackChainTo(SampleInfo* source, SampleInfo* destination, int32_t start, int32_t end, int32_t target,
                          float factor, int index, int tracks);
// The factor of a track: percent x 0.01 x full scale / peak.
float NormalizeFactor(const SampleInfo* track, double percent, int32_t peak);
}  // namespace effects
