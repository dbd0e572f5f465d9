/*
 * Queries the wave-in API for one device and turns the result into display strings and twelve
 * format flags, the flags in the same order as the caption table.
 */
#include "engine/record/capabilities.h"

#include "platform/audio/wavein.h"

const std::array<const char*, 12> kRecordFormatCaptions = {
    "11 kHz 8 Bit Mono", "11 kHz 8 Bit Stereo", "11 kHz 16 Bit Mono", "11 kHz 16 Bit Stereo",
    "22 kHz 8 Bit Mono", "22 kHz 8 Bit Stereo", "22 kHz 16 Bit Mono", "22 kHz 16 Bit Stereo",
    "44 kHz 8 Bit Mono", "44 kHz 8 Bit Stereo", "44 kHz 16 Bit Mono", "44 kHz 16 Bit Stereo",
};

RecordCapabilities ReadRecordCapabilities(int device) {
  RecordCapabilities r;
  WAVEINCAPS caps;
  if (waveInGetDevCapsA(device, &caps) != MMSYSERR_NOERROR) return r;
  r.name = caps.szPname;
  // The major number sits in the high byte and the minor in the low: 0x0401 becomes "4.1".
  r.version = std::to_string((caps.vDriverVersion >> 8) & 0xFF) + "." + std::to_string(caps.vDriverVersion & 0xFF);
  r.manufacturer = std::to_string(caps.wMid);
  r.product = std::to_string(caps.wPid);
  for (size_t bit = 0; bit < r.formats.size(); ++bit) r.formats[bit] = (caps.dwFormats >> bit) & 1u;
  return r;
}
