/*
 * Opens, moves, plays and closes the media file linked to a project, or the stand-alone link when
 * the project is null. LinkOf hides that difference by giving pointers to either set of fields.
 * For play, the Prepare functions open the device if needed and seek it, PlayVideo starts it, and
 * StopVideoAfterPlay stops it, then closes it or moves it back to the cursor. Commands go through
 * Send, which shows a message when one fails. A link's kLinkOpen flag and device number belong
 * together and are cleared together in MciCloseVideo.
 */
#include "engine/video/link.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/video/state.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/media/media.h"
#include "platform/ui/filled_messages.h"

namespace video {

namespace {

// Both hooks are null until set, so each use tests them first; media then plays without a window
// from here.
MediaWindowHooks g_windows;

// Every link that may hold a device: the projects' and the stand-alone one.
template <typename F>
void ForEachLink(F&& f) {
  // The stand-alone link comes first, as null, so a callback must accept null. NextEntry reads the
  // entry after the callback ran, so a callback must not remove the project from its list.
  f(static_cast<ProjektInfo*>(nullptr));
  if (!TheSampleBase) return;
  for (CountedList* l : {&TheSampleBase->sb_Projekts, &TheSampleBase->sb_PLProjekts})
    for (auto* p = FirstEntry<ProjektInfo>(&l->list); p; p = NextEntry(p)) f(p);
}

bool Send(uint32_t device, MediaCommand command, int64_t arg = 0) {
  std::string why;
  if (MediaSend(device, command, arg, &why)) return true;
  MessageBoxIdWith(61393, {MediaCommandName(command), why});
  return false;
}

// The selection's smaller edge; 0 when it lies at or past the end.
int32_t SelectionStart(const ProjektInfo* p) {
  // The range may run backwards: left 500 and right 200 give 200. In a project of size 150 that
  // lies past the end and gives 0.
  const int32_t s = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  return s >= p->pi_Size ? 0 : s;
}

// A scale that is no number would send the media anywhere: it counts as 1.
double FxOf(double fx) { return std::isfinite(fx) ? fx : 1.0; }

void OpenIfClosed(ProjektInfo* projekt) {
  Link l = LinkOf(projekt);
  if (*l.flags & kLinkOpen) {
    // The pictures' window the user closed comes back with the next play;
    // one that is still there stays as it is.
    if (*l.device && IsAviFileName(*l.path) && g_windows.show)
      g_windows.show(*l.device, (*l.flags & kLinkInFrame) != 0, *l.path);
    return;
  }
  // The flag is set on success only, so a failed open is tried again at the next play.
  if (OpenVideoDevice(*l.path, projekt) == 0) *l.flags |= kLinkOpen;
}

}  // namespace

// The result points into the live fields, so writing through it changes the link itself. It must
// not be kept beyond the project's life.
Link LinkOf(ProjektInfo* p) {
  if (!p) {
    StandaloneVideoLink& s = TheVideoState.standalone;
    return {&s.path, &s.flags, &s.offset, &s.fx, &s.device};
  }
  return {&p->pi_AviFileName, &p->pi_VideoFlags, &p->pi_VideoOffset, &p->pi_VideoFX, &p->pi_MciDevice};
}

// Compares the last four characters without regard to case, so "clip.avi" matches. The cast to
// unsigned char is needed because toupper is undefined for negative values.
bool IsAviFileName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".AVI";
}

// Turns samples into whole milliseconds, cut off: 100 samples at 44100 Hz are 2.27 ms and give 2.
// The test !(ms > 0) also catches NaN, and the upper limit keeps the cast within int64_t.
int64_t LinkMs(double position, int32_t rate) {
  if (rate <= 0) return 0;
  const double ms = std::trunc(position * 1000.0 / rate);
  if (!(ms > 0)) return 0;
  return ms >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(ms);
}

// Returns 0 when the device is open and 1 when it is not. It stores the device number but leaves
// kLinkOpen to OpenIfClosed.
int OpenVideoDevice(const std::string& path, ProjektInfo* projekt) {
  Link l = LinkOf(projekt);
  std::string why;
  SetMediaMidiOutDevice(TheSettings.MidiOutDevice);
  SetMediaPlayDevice(TheSettings.PlayDevice, projekt ? projekt->pi_Rate : 0);
  uint32_t device = MediaOpen(path, &why);
  if (!device) {
    // Another link may hold the file; it lets it go for this one.
    bool closed = false;
    // The loop cannot be left early, so the flag makes the remaining links pass untouched once one
    // has been closed.
    ForEachLink([&](ProjektInfo* other) {
      if (closed || other == projekt) return;
      Link o = LinkOf(other);
      if (*o.device && *o.path == path) {
        MciCloseVideo(other);
        closed = true;
      }
    });
    if (closed) device = MediaOpen(path, &why);
  }
  if (!device) {
    MessageBoxIdWith(61393, {MediaCommandName(MediaCommand::Open), why});
    return 1;
  }
  *l.device = device;
  if (IsAviFileName(path)) {
    Send(device, MediaCommand::Window);
    Send(device, MediaCommand::Status);
    if (g_windows.show) g_windows.show(device, (*l.flags & kLinkInFrame) != 0, path);
    if (*l.flags & kLinkNoSound) Send(device, MediaCommand::SetAudioOff);
  }
  // Needed for all media, as SeekVideo sends its positions in milliseconds.
  Send(device, MediaCommand::SetTimeFormatMs);
  return 0;
}

void SeekVideo(ProjektInfo* projekt, int64_t ms) {
  const uint32_t device = *LinkOf(projekt).device;
  if (!device) return;
  // A time below 0 counts as 0, so the smallest position sent is 1. Cue follows only a seek that
  // worked.
  if (Send(device, MediaCommand::Seek, std::max<int64_t>(ms, 0) + 1)) Send(device, MediaCommand::Cue);
}

void PlayVideo(ProjektInfo* projekt) {
  if (const uint32_t device = *LinkOf(projekt).device) Send(device, MediaCommand::Play);
}

void StopVideo(ProjektInfo* projekt) {
  if (const uint32_t device = *LinkOf(projekt).device) Send(device, MediaCommand::Stop);
}

// The number is copied out first because the link is cleared before anything else, so it counts as
// closed even if the Close command fails. The window goes before the device, since it fetches its
// pictures by that number.
void MciCloseVideo(ProjektInfo* projekt) {
  Link l = LinkOf(projekt);
  const uint32_t device = *l.device;
  *l.device = 0;
  *l.flags &= ~kLinkOpen;
  if (!device) return;
  if (g_windows.close) g_windows.close(device);
  Send(device, MediaCommand::Close);
}

void CloseVideoDevice(ProjektInfo* projekt) {
  if (*LinkOf(projekt).flags & kLinkOpen) MciCloseVideo(projekt);
}

void StopVideoAfterPlay(ProjektInfo* projekt) {
  StopVideo(projekt);
  // With this flag the device is closed after each play, so the next one opens the file anew.
  if (*LinkOf(projekt).flags & kLinkReload) {
    MciCloseVideo(projekt);
    return;
  }
  // Stopped, the picture is the cursor's, as a click there shows it, not
  // the last one played.
  if (projekt && (projekt->pi_VideoFlags & kLinkOn))
    SeekVideo(projekt, LinkMs(projekt->pi_VideoOffset + SelectionStart(projekt) * FxOf(projekt->pi_VideoFX),
                              projekt->pi_Rate));
}

void PrepareVideoForPlay(ProjektInfo* p) {
  if (!p || !(p->pi_VideoFlags & kLinkOn)) return;
  // Offset 1000, selection start 500 and scale 2 give 1000 + 500 * 2 = 2000 samples, which is 45
  // ms at 44100 Hz. If the open below fails, the device is 0 and SeekVideo does nothing.
  const double position = p->pi_VideoOffset + SelectionStart(p) * FxOf(p->pi_VideoFX);
  OpenIfClosed(p);
  SeekVideo(p, LinkMs(position, p->pi_Rate));
}

void PrepareStandaloneVideo(int32_t rate, int32_t position) {
  StandaloneVideoLink& s = TheVideoState.standalone;
  if (!(s.flags & kLinkOn)) return;
  OpenIfClosed(nullptr);
  SeekVideo(nullptr, LinkMs(static_cast<double>(position) + s.offset, rate));
}

// The time is worked out from the selection, not asked of the device, so it is returned even when
// none is open. An open device is moved there as well.
int64_t GetVideoPosition(ProjektInfo* p) {
  if (!p || !(p->pi_VideoFlags & kLinkOn)) return 0;
  const int64_t ms = LinkMs(static_cast<double>(SelectionStart(p)) + p->pi_VideoOffset, p->pi_Rate);
  if (p->pi_MciDevice) Send(p->pi_MciDevice, MediaCommand::Seek, ms + 1);
  return ms;
}

void CopyVideoLinkToProjekt(ProjektInfo* p) {
  if (!p) return;
  const StandaloneVideoLink& s = TheVideoState.standalone;
  p->pi_AviFileName = s.path;
  // kLinkOpen stays with the side it describes: the device number is not copied, so a copied flag
  // would claim a device that the target does not hold.
  p->pi_VideoFlags = (s.flags & ~kLinkOpen) | (p->pi_VideoFlags & kLinkOpen);
  p->pi_VideoOffset = s.offset;
  p->pi_VideoFX = s.fx;
  p->pi_PlayOptions = 8;
}

void CopyVideoLinkFromProjekt(ProjektInfo* p) {
  if (!p) return;
  StandaloneVideoLink& s = TheVideoState.standalone;
  s.path = p->pi_AviFileName;
  // The same rule the other way round: the stand-alone link keeps its own open state.
  s.flags = (p->pi_VideoFlags & ~kLinkOpen) | (s.flags & kLinkOpen);
  s.offset = p->pi_VideoOffset;
  s.fx = p->pi_VideoFX;
}

void SetMediaWindowHooks(MediaWindowHooks hooks) { g_windows = hooks; }

}  // namespace video
