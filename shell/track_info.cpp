/*
 * Moves a track's settings between the model and the values a dialog edits, and carries out the
 * choices that take effect at once. FillTrackInfo takes a snapshot, the caller changes it, and
 * ApplyTrackInfo writes it back. The other setters write straight to the tracks, and a device
 * choice also reaches the linked partner. Track pointers are used without a check, so they must be
 * non-null and outlive the record.
 */
#include "shell/track_info.h"

#include <cstring>

#include "model/base/list.h"
#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/services/views.h"
#include "model/store/sample.h"
#include "platform/audio/audio.h"
#include "platform/audio/wavein.h"
#include "platform/file/file.h"

namespace {

// Changes only the given bits: 0b0101 with bit 0b0100 off becomes 0b0001, and turning on a bit
// already set changes nothing.
void SetBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

template <typename Fn>
void ForEachTrack(ProjektInfo* p, Fn fn) {
  // The next entry is read from t after fn returns, so fn must leave t alive and in the list.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Tracks.list); t; t = NextEntry(t)) fn(t);
}

std::string WithRecordExtension(std::string name, bool ram) {
  return ram ? SetExtRAP(name, true) : SetExtHDP(name, true);
}

}  // namespace

TrackInfoRecord FillTrackInfo(ProjektInfo* projekt, SampleInfo* track) {
  TrackInfoRecord r;
  r.projekt = projekt;
  r.track = track;
  // strnlen stops at the end of the field, so a label that fills it without a closing zero is not
  // read past its end.
  r.name.assign(track->si_Label, strnlen(track->si_Label, sizeof track->si_Label));
  r.linked = (track->si_TrackFlags & TRK_LINKED) != 0;
  r.surround = (track->si_TrackFlags & TRK_SURROUND) != 0;
  r.recordMono = (track->si_TrackFlags & TRK_RECORDMONO) != 0;
  r.recordRam = (track->si_TrackFlags & TRK_RECORDRAM) != 0;
  // Monitoring comes from the program's settings, not from the track, so applying one track's
  // record sets it for the whole program.
  r.monitoring = (TheSettings.Flags2 & 0x1) != 0;
  return r;
}

void ApplyTrackInfo(const TrackInfoRecord& r) {
  SampleInfo* t = r.track;
  const std::string name = r.name.substr(0, kTrackNameChars);
  // Clearing the field first leaves no tail of a longer old name, and supplies the zeros after the
  // new one, since the copy below adds none.
  std::memset(t->si_Label, 0, sizeof t->si_Label);
  std::memcpy(t->si_Label, name.data(), name.size());
  SetBit(t->si_TrackFlags, TRK_SURROUND, r.surround);
  SetBit(t->si_TrackFlags, TRK_RECORDMONO, r.recordMono);
  SetBit(t->si_TrackFlags, TRK_RECORDRAM, r.recordRam);
  SetBit(TheSettings.Flags2, 0x1, r.monitoring);
  SetBit(t->si_TrackFlags, TRK_LINKED, r.linked);
  if (SampleInfo* partner = GetLinkedTrack(t)) SetBit(partner->si_TrackFlags, TRK_LINKED, r.linked);
  RedrawProjekt(r.projekt);
}

std::vector<std::string> PlayDeviceNames() {
  std::vector<std::string> names;
  const auto n = static_cast<int32_t>(waveOutGetNumDevs());
  for (int32_t d = 0; d < n; ++d) {
    WAVEOUTCAPS caps;
    // caps holds nothing usable until the query succeeds, so its name is read only then.
    names.push_back(waveOutGetDevCapsA(d, &caps) == MMSYSERR_NOERROR ? caps.szPname : std::string());
  }
  return names;
}

std::vector<std::string> RecordDeviceNames() {
  std::vector<std::string> names;
  const auto n = static_cast<int32_t>(waveInGetNumDevs());
  for (int32_t d = 0; d < n; ++d) {
    WAVEINCAPS caps;
    names.push_back(waveInGetDevCapsA(d, &caps) == MMSYSERR_NOERROR ? caps.szPname : std::string());
  }
  return names;
}

bool TrackShowsRecordMono(const SampleInfo* track) { return track->si_Channels == 2; }

void SetTrackPlayDevice(SampleInfo* track, int index) {
  track->si_OutputDevice = index;
  if (SampleInfo* partner = GetLinkedTrack(track)) partner->si_OutputDevice = index;
}

void SetTrackRecordDevice(SampleInfo* track, int index) {
  track->si_InputDevice = index;
  if (SampleInfo* partner = GetLinkedTrack(track)) partner->si_InputDevice = index;
}

void AllTracksPlayDevice(ProjektInfo* projekt, const SampleInfo* track) {
  const int32_t device = track->si_OutputDevice;
  ForEachTrack(projekt, [device](SampleInfo* t) { t->si_OutputDevice = device; });
}

void AllTracksRecordDevice(ProjektInfo* projekt, const SampleInfo* track) {
  const int32_t device = track->si_InputDevice;
  ForEachTrack(projekt, [device](SampleInfo* t) { t->si_InputDevice = device; });
}

std::string SetTrackRecordRam(SampleInfo* track, bool ram) {
  SetBit(track->si_TrackFlags, TRK_RECORDRAM, ram);
  // The extension is set on the track's current record name before the folder is dropped.
  track->si_RecordFileName = GetPathFileName(WithRecordExtension(RecordFileNameOf(track), ram));
  return track->si_RecordFileName;
}

void SetTrackRecordMono(SampleInfo* track, bool mono) {
  SetBit(track->si_TrackFlags, TRK_RECORDMONO, mono);
}

std::string TakeRecordFileName(SampleInfo* track, const std::string& editText) {
  // The cut comes first, so the limit counts typed characters, any folder included, and not the
  // length of the stored name.
  const std::string typed = editText.substr(0, kRecordFileEditChars);
  const bool ram = (track->si_TrackFlags & TRK_RECORDRAM) != 0;
  track->si_RecordFileName = GetPathFileName(WithRecordExtension(typed, ram));
  return track->si_RecordFileName;
}
