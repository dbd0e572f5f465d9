#include "engine/render_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/physrender.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/services/vip_play.h"
#include "engine/state.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/store/pagecache.h"
#include "model/store/sample.h"
#include "platform/riff/riff.h"
#include "platform/ui/services.h"
#include "res/strings.h"

namespace {

// The master unit set up without a device: it opens nothing and renders as
// fast as it is asked, from 0 to end once, in a window of its own. A VIP's
// AUX sends get the internal units they need.
PlayUnit* PrepareRender(ProjektInfo* p, int32_t end) {
  ClosePlayUnits();
  PlayUnit* unit = nullptr;
  if (p->pi_Kind == PROJEKT_VIRTUAL) {
    unit = PrepareAuxRender(p);
  } else {
    PlayMode = PLAYMODE_SINGLE;
    unit = &PlayUnits[0];
    unit->pu_Master = 1;
    if (!SetupProjektPlayUnit(unit, p, -1, 0)) return nullptr;
    unit->pu_Unity = 1;
  }
  if (!unit) return nullptr;
  unit->pu_RenderEnd = std::max(1, end);
  unit->pu_RenderOptions = PLAYOPT_ONCE;
  unit->pu_RenderPos = 0;
  return unit;
}

void EndRender(PlayUnit* unit) {
  if (unit && unit->pu_Projekt && unit->pu_Projekt->pi_Kind == PROJEKT_VIRTUAL)
    EndAuxRender(unit->pu_Projekt);
  else if (unit)
    ClosePlayUnit(unit);
  StopRequest = 0;
}

int32_t BytesPerFrame(const PlayUnit* unit) { return unit->pu_Channels * 2; }

int RenderNext(PlayUnit* unit) {
  if (!UpdatePlayWindow(unit) && unit->pu_Projekt->pi_Kind != PROJEKT_VIRTUAL) return 0;
  return FillOutputBuffer(unit, 1, -1, 0);
}

// Little-endian fields of the "fmt " chunk, one by one.
void Put16(uint8_t*& at, uint32_t v) {
  *at++ = static_cast<uint8_t>(v & 0xFF);
  *at++ = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void Put32(uint8_t*& at, uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at, v >> 16);
}

// The channels of the render unit for a project: what SetupProjektPlayUnit
// gives it.
int OutputChannels(const ProjektInfo* p) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) return p->pi_VIPTypeRow ? std::clamp(p->pi_VIPTypeRow->vt_OutputChannels, 1, 2) : 2;
  return (TrackCount(const_cast<ProjektInfo*>(p)) > 1 || (p->pi_Mode & MEM_STEREO)) ? 2 : 1;
}

}  // namespace

int32_t PeakOfSamples(const int16_t* samples, int32_t count, int32_t previous) {
  int32_t peak = previous;
  for (int32_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(samples[i])));
  return peak;
}

void SplitStereo(const int16_t* stereo, int16_t* left, int16_t* right, int32_t count) {
  for (int32_t i = 0; i < count / 2; ++i) {
    left[i] = stereo[2 * i];
    right[i] = stereo[2 * i + 1];
  }
}

bool FileRenderRunning() {
  const EngineState& s = TheEngineState;
  // A VIP's render units are marked offline from their set-up to their end.
  return s.fileRenders > 0 || s.streamUnit != nullptr || s.offlineRender != 0;
}

FileRenderScope::FileRenderScope() { ++TheEngineState.fileRenders; }
FileRenderScope::~FileRenderScope() {
  if (TheEngineState.fileRenders > 0) --TheEngineState.fileRenders;
}

int RenderToFile(ProjektInfo* p, HMMIO file, const std::string&, int32_t maximum) {
  if (!p || !file) return 0;
  FileRenderScope rendering;
  int32_t n = std::min(p->pi_Size, maximum);
  int ok = 1;
  PlayUnit* unit = PrepareRender(p, n);
  if (!unit) {
    ok = 0;
  } else {
    unit->pu_RingIndex = 0;
    unit->pu_RenderPos = 0;
    StopRequest = 0;
    const int32_t spb = unit->pu_SamplesPerBuffer;
    Ui().StartProgress(std::string(ResText(61301)));
    const int64_t total = std::max<int64_t>(1, n);
    while (n > 0) {
      Ui().SetProgress(total - n, total);
      if (!RenderNext(unit)) {
        ok = 0;
        break;
      }
      const int64_t bytes = static_cast<int64_t>(std::min(spb, n)) * BytesPerFrame(unit);
      if (mmioWrite(file, unit->pu_Buffers[unit->pu_RingIndex], bytes) != bytes) {
        MioError(MMIOERR_CANNOTWRITE);
        ok = 0;
        break;
      }
      n -= spb;
    }
    Ui().EndProgress();
  }
  EndRender(unit);
  return ok;
}

int engine::RenderProjektToWaveFile(ProjektInfo* p, const std::string& name, int32_t maximum) {
  if (!p) return 0;
  FileReplacement r;
  HMMIO file = BeginFileReplacement(name, TempNaming::HiddenPart, &r, 1);
  if (!file) return 0;
  const int channels = OutputChannels(p);
  MMCKINFO riff;
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  int error = mmioCreateChunk(file, &riff, MMIO_CREATERIFF);
  MMCKINFO fmt;
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  fmt.cksize = 16;
  if (!error) error = mmioCreateChunk(file, &fmt, 0);
  if (!error) {
    uint8_t bytes[16];
    uint8_t* at = bytes;
    Put16(at, 1);
    Put16(at, static_cast<uint32_t>(channels));
    Put32(at, static_cast<uint32_t>(p->pi_Rate));
    Put32(at, static_cast<uint32_t>(channels * p->pi_Rate * 2));
    Put16(at, static_cast<uint32_t>(channels * 2));
    Put16(at, 16);
    if (mmioWrite(file, bytes, 16) != 16) error = MMIOERR_CANNOTWRITE;
  }
  if (!error) error = mmioAscend(file, &fmt, 0);
  MMCKINFO data;
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (!error) error = mmioCreateChunk(file, &data, 0);
  if (error) {
    MioError(error);
    EndFileReplacement(&r, false);
    return 0;
  }
  if (!RenderToFile(p, file, name, maximum)) {
    EndFileReplacement(&r, false);
    return 0;
  }
  error = mmioAscend(file, &data, 0);
  if (!error) error = mmioAscend(file, &riff, 0);
  if (error) {
    MioError(error);
    EndFileReplacement(&r, false);
    return 0;
  }
  return EndFileReplacement(&r, true);
}

// --- the pull stream

namespace {

// The setting that sizes the unit's buffers, chosen by the rule the play
// unit sizes them with: a RAM project's buffers follow its own setting, and
// a block copied out of a smaller buffer would read past its end.
int32_t& StreamBufferSetting(const ProjektInfo* p) {
  if (p->pi_Kind == PROJEKT_VIRTUAL) return TheSettings.StudioBuffer;
  return UsesHDSamples(p) ? TheSettings.TestBuffer : TheSettings.RamBuffer;
}

// Copies bytes [from, from + count) of the current block, as 16-bit stereo
// (a one-channel unit's samples go to both sides).
void CopyBlock(const PlayUnit* unit, uint8_t* to, int64_t from, int64_t count) {
  const auto* block = reinterpret_cast<const uint8_t*>(unit->pu_Buffers[TheEngineState.streamBlock]);
  if (unit->pu_Channels == 2) {
    std::memcpy(to, block + from, static_cast<size_t>(count));
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const int64_t b = from + i;
    to[i] = block[(b / 4) * 2 + (b % 2)];
  }
}

}  // namespace

int StartRenderStream(ProjektInfo* p) {
  EngineState& s = TheEngineState;
  s.streamUnit = nullptr;
  if (!p) return 0;
  s.streamSavedBuffer = StreamBufferSetting(p);
  StreamBufferSetting(p) = kStreamBlockFrames;
  s.streamFirstSkip = 1;
  // The whole project; past its end the stream gives silence.
  PlayUnit* unit = PrepareRender(p, p->pi_Size);
  if (!unit) {
    StreamBufferSetting(p) = s.streamSavedBuffer;
    return 0;
  }
  s.streamUnit = unit;
  if (unit->pu_SamplesPerBuffer != kStreamBlockFrames) {  // a block must fill one buffer exactly
    EndRenderStream();
    return 0;
  }
  unit->pu_RingIndex = 0;
  unit->pu_RenderPos = 0;
  StopRequest = 0;
  if (!RenderNext(unit)) return 0;
  s.streamBlock = unit->pu_RingIndex;
  s.streamDelivered = 0;
  if (!RenderNext(unit)) return 0;
  s.streamAhead = unit->pu_RingIndex;
  return 1;
}

int64_t ReadRenderStream(void* destination, int64_t n) {
  EngineState& s = TheEngineState;
  PlayUnit* unit = s.streamUnit;
  if (!unit) return n;
  if (!destination && s.streamFirstSkip) {
    s.streamFirstSkip = 0;
    return n;
  }
  s.streamFirstSkip = 0;
  const int64_t blockBytes = static_cast<int64_t>(kStreamBlockFrames) * 4;
  auto* to = static_cast<uint8_t*>(destination);
  int64_t left = n;
  while (left > 0) {
    if (s.streamDelivered >= blockBytes) {
      s.streamBlock = s.streamAhead;
      s.streamDelivered = 0;
      if (!RenderNext(unit)) return 0;
      s.streamAhead = unit->pu_RingIndex;
    }
    const int64_t take = std::min(blockBytes - s.streamDelivered, left);
    if (to) {
      CopyBlock(unit, to, s.streamDelivered, take);
      to += take;
    }
    s.streamDelivered += take;
    left -= take;
  }
  return n;
}

int EndRenderStream() {
  EngineState& s = TheEngineState;
  if (s.streamUnit) {
    if (ProjektInfo* p = s.streamUnit->pu_Projekt) StreamBufferSetting(p) = s.streamSavedBuffer;
    EndRender(s.streamUnit);
  }
  s.streamUnit = nullptr;
  return 1;
}
