/*
 * Asks waveOut for one device's capabilities and turns them into the dialog's texts and flags; a
 * failed query returns the empty defaults.
 */
#include "engine/transport/playback_caps.h"

#include "platform/audio/audio.h"

PlaybackCapabilities ReadPlaybackCapabilities(int device) {
  PlaybackCapabilities r;
  WAVEOUTCAPS caps;
  if (waveOutGetDevCapsA(device, &caps) != MMSYSERR_NOERROR) return r;
  r.name = caps.szPname;
  // High byte major, low byte minor: 0x050A reads as "5.10".
  r.version = std::to_string((caps.vDriverVersion >> 8) & 0xFF) + "." + std::to_string(caps.vDriverVersion & 0xFF);
  r.manufacturer = std::to_string(caps.wMid);
  r.product = std::to_string(caps.wPid);
  for (size_t bit = 0; bit < r.formats.size(); ++bit) r.formats[bit] = (caps.dwFormats >> bit) & 1u;
  for (size_t i = 0; i < r.support.size(); ++i) r.support[i] = (caps.dwSupport & kPlaybackSupportBits[i]) != 0;
  return r;
}
