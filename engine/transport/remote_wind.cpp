/*
 * Maps remote wind codes onto the transport functions, using the wind direction and step that the
 * main frame keeps. A start of rewind or forward speeds up the frame timer and makes the first
 * step at once; the matching stop, whose code is one higher, slows the timer and lets playback
 * resume if it ran before.
 */
#include "engine/transport/remote_wind.h"

#include <algorithm>
#include <cmath>

#include "engine/playunit.h"
#include "engine/transport/state.h"
#include "engine/transport/transport.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viewsection.h"
#include "shell/frame.h"
#include "shell/services/recording.h"

int32_t RemoteWindStep(ProjektInfo* p) {
  SampleInfo* first = p ? GetTrack(p, 0) : nullptr;
  const ViewSection* vs = first ? TrackSection(first, p->pi_ActiveDisplay) : nullptr;
  if (!vs || vs->vs_Width <= 0) return 1;
  const double perPixel = (static_cast<double>(vs->vs_EndSample) - vs->vs_StartSample) / vs->vs_Width;
  // 1000 samples over 300 pixels are 3.33 per pixel, cut to 3 and doubled to 6; a view with less
  // than one sample per pixel steps by 1.
  const double step = std::max(2.0 * std::trunc(perPixel), 1.0);
  return static_cast<int32_t>(std::min(step, std::max(1.0, static_cast<double>(p->pi_Size))));
}

namespace transport {

void StartWind(int32_t code) {
  WindDirection = code;
  ProjektInfo* p = CurrentProjekt;
  if (p) WindStep = RemoteWindStep(p);
  switch (code) {
    case WIND_REWIND:
    case WIND_FORWARD:
      SetFrameTimerFast(true);
      if (p) TransportStartWindStep(p, code == WIND_FORWARD, WindStep);
      break;
    case WIND_CODE_STOP: TransportStop(p); break;
    case WIND_CODE_PLAY: TransportPlay(p, false); break;
    case WIND_CODE_RECORD: RunRecordParameterDialog(p); break;
    case WIND_CODE_JUMP_CURSOR:
      if (p && IsPlaying) SetPlayPositionCursor(p);
      break;
    default: break;  // 17, 19, 21, 23, 25, 26, 27: nothing
  }
}

void StopWind(int32_t code) {
  // A direction of -1 means no wind is on, so a repeated stop code does not end it twice.
  if (WindDirection != -1 && (code == WIND_REWIND + 1 || code == WIND_FORWARD + 1)) {
    SetFrameTimerFast(false);
    TransportEndWind(CurrentProjekt);
  }
  WindDirection = -1;
}

}  // namespace transport
