/*
 * Converts between fader positions, decibels, volume words and the pan scales, and carries a
 * track's volume and pan over into its mix record. SetMixFromTracks walks the tracks of a project;
 * for each one the position and knob value already stored are kept if they still produce the
 * track's word, and are derived from the word otherwise. If the mixer window is open, the matching
 * strip is then updated.
 */
#include "mixer/fader_law.h"

#include <cmath>

#include "mixer/services/window.h"
#include "mixer/strips.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/ui/messages.h"

// Null comes back after the error is reported, so callers have to test the result.
MixTrack* GetMixTrackPtr(ProjektInfo* p, int index) {
  SampleInfo* t = p && index >= 0 && index < TrackCount(p) ? GetTrack(p, index) : nullptr;
  if (!t) {
    InternalError("GetMixTrackPtr fails!", "Mixer", 89);
    return nullptr;
  }
  return &t->si_Mix;
}

float FaderLevelDb(double p) {
  // Two straight parts: one dB per step from -70 at position 0, then about 0.3 dB per step through
  // 0 dB at 90 to 6 dB at 110. They join near -8 dB, with 62 giving -8 and 63 giving -8.1.
  return static_cast<float>(p < 63 ? p - 70 : (p - 90) * 0.3000003);
}

int32_t FaderToVolume(double position) {
  const float db = FaderLevelDb(position);
  // Position 90 gives 32767. Positions above it exceed 16 bits, about 98000 at 110, so the word
  // needs its int32_t.
  return SaturateToInt(std::trunc(std::pow(10.0, db * 0.05) * 65535)) - 32768;
}

namespace {

// The level of a volume word in dB, -90 at the bottom (held as a float).
float VolumeLevelDb(int32_t v) {
  // The bottom word would divide by zero below. Word 0 is half of full scale and gives about -6.02
  // dB.
  if (v <= -32768) return -90.0f;
  return -static_cast<float>(20.0L * std::log10(65536.0L / (static_cast<long double>(v) + 32768.0L)));
}

int32_t LevelToFader(float db) {
  const double p = db >= -8.0f ? 3.0 * db + 91 : db + 70.0;
  const int32_t t = static_cast<int32_t>(std::trunc(p));
  return t < 0 ? 0 : static_cast<int16_t>(t);
}

}  // namespace

int32_t VolumeToFader(int32_t v) { return LevelToFader(VolumeLevelDb(v)); }

// Runs opposite to PanKnobToWord: 0 percent gives 32768 here and knob 0 gives -32768 there, while
// 100 gives 0 in both.
int32_t PanPercentToValue(double percent) {
  return SaturateToInt(std::trunc((percent * 0.01 - 1) * -32768));
}

int32_t PanValueToPercent(int32_t u) { return SaturateToInt(std::trunc((1 - u * 0.0000305185) * 100)); }

int32_t PanKnobToWord(double knob) { return SaturateToInt(std::trunc((knob * 0.01 - 1) * 32768)); }

void UpdateMixerFader(ProjektInfo* p, int index, int position) {
  const int strip = index - p->pi_MixerStartTrack;
  if (strip >= 0 && strip < kMixStrips) ShowStripFader(strip, position);
}

void UpdateMixerPanKnob(ProjektInfo* p, int index, int value) {
  const int strip = index - p->pi_MixerStartTrack;
  if (strip >= 0 && strip < kMixStrips) ShowStripPanKnob(strip, value);
}

void mixer::SetMixVolumeFromTrack(ProjektInfo* p, SampleInfo* t, int index) {
  MixTrack* m = GetMixTrackPtr(p, index);
  if (!m || !t) return;
  const float level = VolumeLevelDb(t->si_Volume);
  // The law is no inverse: a position whose own word this is stays, else
  // every load of a setup would move the fader.
  const float kept = m->mt_FaderPos;
  // Position 80 is about -3 dB, which LevelToFader would turn into 81. The range test also keeps
  // the cast to int32_t defined.
  const bool own = std::isfinite(kept) && kept >= 0 && kept <= 32767 && FaderToVolume(kept) == t->si_Volume;
  const int32_t position = own ? static_cast<int32_t>(kept) : LevelToFader(level);
  m->mt_Gain = std::pow(10.0f, level / 20.0f);
  m->mt_FaderPos = own ? kept : static_cast<float>(position);
  if (IsMixerWindowOpen()) UpdateMixerFader(p, index, position);
}

void mixer::SetMixPanFromTrack(ProjektInfo* p, SampleInfo* t, int index) {
  MixTrack* m = GetMixTrackPtr(p, index);
  if (!m || !t) return;
  const float kept = m->mt_Pan;
  // Both the stored float and its nearest whole knob step are tried, as truncation can give the
  // two different words.
  const bool own = std::isfinite(kept) && kept >= 0 && kept <= 2 &&
                   (PanKnobToWord(kept * 100.0) == t->si_Pan ||
                    PanKnobToWord(std::round(kept * 100.0)) == t->si_Pan);
  int32_t knob;
  if (own) {
    // Rounded, because 0.29 held as a float times 100 is just under 29 and truncation would show
    // 28.
    knob = static_cast<int32_t>(std::round(kept * 100.0));
  } else {
    m->mt_Pan = static_cast<float>(t->si_Pan * (1.0 / 32767) + 1.0);
    knob = SaturateToInt(std::trunc(m->mt_Pan * 100.0));
  }
  if (IsMixerWindowOpen()) UpdateMixerPanKnob(p, index, knob);
}

void SetMixFromTracks(ProjektInfo* p) {
  if (!p) return;
  // Counted along with the list, since the record is looked up by index while the words are read
  // from t; both must mean the same track.
  int index = 0;
  for (auto* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t), index++) {
    mixer::SetMixVolumeFromTrack(p, t, index);
    mixer::SetMixPanFromTrack(p, t, index);
  }
}
