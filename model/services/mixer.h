#pragma once
// What the project code asks of the mixer: the working buffers of the mix
// records and the automation curves of a VIP's tracks; and of the mixer
// window, which strips it shows. Without the mixer no buffer is ever made
// and no automation point exists. ui thread.
#include <cstdint>

#include "platform/sys/service.h"

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// How an edit moved a VIP's time line (the values of the edit kinds 1 to 3).
enum class AutomationEdit : int {
  Remove = 1,   // [a, b] removed
  Insert = 2,   // b - a inserted at a
  Extract = 3,  // only [a, b] kept, now from 0
  Halve = 4,    // every position halved (a and b unused)
};

struct DefaultModelMixer;
struct ModelMixer {
  static constexpr const char* kArea = "mixer";
  static constexpr const char* kName = "ModelMixer";
  using Default = DefaultModelMixer;
  virtual ~ModelMixer() = default;
  // Frees the working buffers of every track's mix records and the master's.
  virtual void FreeProjektMix(ProjektInfo* projekt) = 0;
  virtual void FreeTrackMixBuffers(SampleInfo* track) = 0;
  // The mix records were read from a file: their working state is set up
  // again from the parameters.
  virtual void InitProjektMixEffects(ProjektInfo* projekt) = 0;
  // Copies the points of all 8 curves of count tracks between from and to
  // (shifted to start at 0) with each track's volume, pan, flags, label,
  // curve ids and curve flags.
  virtual void CopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                                  int firstSourceTrack, int firstTargetTrack, int count) = 0;
  // Moves the automation points of a VIP after an edit of [a, b].
  virtual void ShiftAutomation(ProjektInfo* projekt, int32_t a, int32_t b, AutomationEdit edit) = 0;
  // The same for one track, when an edit moves only some tracks' time lines.
  virtual void ShiftTrackAutomation(SampleInfo* track, int32_t a, int32_t b, AutomationEdit edit) = 0;
  // Deletes one track's points in [a, b); with closeGap the later ones move
  // left by b - a.
  virtual void CutTrackAutomation(SampleInfo* track, int32_t a, int32_t b, int closeGap) = 0;
  // Adds the points of every curve of source to target, moved by offset.
  virtual void InsertTrackAutomation(SampleInfo* target, SampleInfo* source, int32_t offset) = 0;
  // The new automation point of curve n (position, value, flag word),
  // inserted after every point at or before its position; null for n outside
  // 0..7, without force on a curve that is not shown, or when no entry is left.
  virtual PlayListEntry* InsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                               uint32_t flags, int n, int force) = 0;
};

struct DefaultModelMixer final : ModelMixer {
  void FreeProjektMix(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void FreeTrackMixBuffers(SampleInfo*) override { TESS_DEFAULT_REACHED(); }
  void InitProjektMixEffects(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void CopyAutomationSpan(ProjektInfo*, ProjektInfo*, int32_t, int32_t, int, int, int) override {
    TESS_DEFAULT_REACHED();
  }
  void ShiftAutomation(ProjektInfo*, int32_t, int32_t, AutomationEdit) override { TESS_DEFAULT_REACHED(); }
  void ShiftTrackAutomation(SampleInfo*, int32_t, int32_t, AutomationEdit) override { TESS_DEFAULT_REACHED(); }
  void CutTrackAutomation(SampleInfo*, int32_t, int32_t, int) override { TESS_DEFAULT_REACHED(); }
  void InsertTrackAutomation(SampleInfo*, SampleInfo*, int32_t) override { TESS_DEFAULT_REACHED(); }
  PlayListEntry* InsertAutomationPoint(SampleInfo*, int32_t, int32_t, uint32_t, int, int) override {
    TESS_DEFAULT_REACHED();
    return nullptr;
  }
};

inline void FreeProjektMix(ProjektInfo* p) { Service<ModelMixer>::Get().FreeProjektMix(p); }
inline void FreeTrackMixBuffers(SampleInfo* track) { Service<ModelMixer>::Get().FreeTrackMixBuffers(track); }
inline void InitProjektMixEffects(ProjektInfo* p) { Service<ModelMixer>::Get().InitProjektMixEffects(p); }
inline void CopyAutomationSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to,
                               int firstSourceTrack, int firstTargetTrack, int count) {
  Service<ModelMixer>::Get().CopyAutomationSpan(source, target, from, to, firstSourceTrack, firstTargetTrack, count);
}
inline void ShiftAutomation(ProjektInfo* p, int32_t a, int32_t b, AutomationEdit edit) {
  Service<ModelMixer>::Get().ShiftAutomation(p, a, b, edit);
}
inline void ShiftTrackAutomation(SampleInfo* track, int32_t a, int32_t b, AutomationEdit edit) {
  Service<ModelMixer>::Get().ShiftTrackAutomation(track, a, b, edit);
}
inline void CutTrackAutomation(SampleInfo* track, int32_t a, int32_t b, int closeGap) {
  Service<ModelMixer>::Get().CutTrackAutomation(track, a, b, closeGap);
}
inline void InsertTrackAutomation(SampleInfo* target, SampleInfo* source, int32_t offset) {
  Service<ModelMixer>::Get().InsertTrackAutomation(target, source, offset);
}
inline PlayListEntry* InsertAutomationPoint(SampleInfo* track, int32_t position, int32_t value,
                                            uint32_t flags, int n, int force) {
  return Service<ModelMixer>::Get().InsertAutomationPoint(track, position, value, flags, n, force);
}

struct DefaultModelMixerWindow;
struct ModelMixerWindow {
  static constexpr const char* kArea = "mixer";
  static constexpr const char* kName = "ModelMixerWindow";
  using Default = DefaultModelMixerWindow;
  virtual ~ModelMixerWindow() = default;
  // The mixer's strips show the tracks of the VIP from its first visible
  // mixer track on, and its master.
  virtual void SetMixerProjekt(ProjektInfo* vip) = 0;
  // Playback switched the VIP's Mix to File off: the window's box shows it
  // when the mixer shows the VIP.
  virtual void ShowMixToFile(ProjektInfo* vip) = 0;
};

struct DefaultModelMixerWindow final : ModelMixerWindow {
  void SetMixerProjekt(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void ShowMixToFile(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void SetMixerProjekt(ProjektInfo* vip) { Service<ModelMixerWindow>::Get().SetMixerProjekt(vip); }
inline void ShowMixerMixToFile(ProjektInfo* vip) { Service<ModelMixerWindow>::Get().ShowMixToFile(vip); }
