/*
 * Copies the audio of an AVI into a new HD project and places that project's tracks in a VIP, with
 * a colour computed from the file name. The AVI is opened briefly to see that it has audio, then
 * again for its format once the user has chosen a target. That format shapes an empty project,
 * which the job fills; it is then set to the copied length, saved, closed and opened again from
 * its file before anything goes into the VIP.
 */
#include "model/projfile/aviextract.h"

#include "model/base/prim.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/undo.h"
#include "model/project/vipinsert.h"
#include "model/projfile/openprojekt.h"
#include "model/projfile/projfile.h"
#include "model/services/views.h"
#include "model/soundfile/aviaudio.h"
#include "model/store/wavelayout.h"
#include "model/soundfile/avijobs.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kCaptionExtract = 112;

// Nothing of a failed or cancelled extraction stays: the project goes, and
// its files with it.
void DiscardProjekt(ProjektInfo* p, const std::string& projektPath) {
  // The track files go while the project still lists them; closing comes after that, and the
  // project file goes last.
  for (int n = 0; n < TrackCount(p); ++n) DeleteTrackFiles(p, n);
  p->pi_Changes = 0;
  CloseProjektWindow(p);
  std::string path = projektPath;
  RemoveFile(path, 0);
}

}  // namespace

uint32_t ColorFromFileName(const std::string& path) {
  std::string name = GetPathFileName(path);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  const size_t n = name.size();
  // The weight depends on the length of the name without its extension: 6 for four to six
  // characters, 4 for seven or eight, 8 for any other length.
  const int weight = n >= 4 && n <= 6 ? 6 : n == 7 || n == 8 ? 4 : 8;
  uint32_t rgb[3] = {50, 50, 50};
  for (size_t k = 0; k < n; ++k) {
    auto c = static_cast<unsigned char>(name[k]);
    // Letters count 0 to 25 in either case and digits 27 to 36, and the characters feed red, green
    // and blue in turn. For "AB1" with weight 8: red 50 + 0, green 50 + 8 = 58, blue 50 + 28 * 8 =
    // 274, which is cut to 255.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a');
    else if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A');
    else if (c >= '0' && c <= '9') c = static_cast<unsigned char>(c - '0' + 27);
    rgb[k % 3] += (c & 0x3Fu) * weight;
  }
  for (auto& v : rgb) v = std::min<uint32_t>(v, 255);
  return rgb[0] | rgb[1] << 8 | rgb[2] << 16;
}

int ExtractAudioFromVideo(ProjektInfo* vip, const std::string& aviPath) {
  if (aviPath.empty()) {
    MessageBoxId(298, MB_OK);
    return 0;
  }
  std::string name = aviPath;
  HMMIO avi = MyOpenFile(name, MMIO_READ, 1);
  if (!avi) return 0;
  const int hasAudio = AviHasAudio(avi);
  Close(avi);
  if (!hasAudio) return 0;

  CurrentFileName = "*.hdp";
  if (!ChooseFile(61276, TheSettings.HDDirectory, &CurrentFileName, 61262)) return 0;
  std::string chosen = FileDialogPath;
  SetExtHDP(chosen, true);
  NewProjekt request{};
  request.np_Name = GetPathFileName(chosen);
  request.np_Directory = GetPathDir(chosen);
  if (FindProjektByPath(&request)) {
    MessageBoxId(61235, MB_OK);
    return 0;
  }

  avi = MyOpenFile(name, MMIO_READ, 1);
  if (!avi) return 0;
  AviHeader h;
  AviStreamFormat format;
  const int read = ReadAviHeader(avi, &h);
  const int stream = read == AVIJOB_DONE ? FindAviAudioStream(avi, h, &format) : -1;
  Close(avi);
  if (read != AVIJOB_DONE || stream < 0) return 2;
  // A rate past any real one would turn negative as the project's.
  if (!IsPcmFormat(format) || (format.Bits() != 8 && format.Bits() != 16) ||
      format.Channels() < 1 || format.Channels() > 2 || format.Rate() < 1 ||
      format.Rate() > kMaxFileRate) {
    // Only PCM samples the store holds can be copied as they are.
    MessageBoxId(297, MB_OK);
    return 2;
  }
  SampleInfo* vipFirst = vip ? GetTrack(vip, 0) : nullptr;
  const bool stereo = format.Channels() == 2;
  // A stereo source becomes one interleaved track only when the VIP's first track has two channels
  // itself; otherwise left and right go to two mono tracks, and the job is told to split them.
  const bool interleaved = stereo && vipFirst && vipFirst->si_Channels == 2;
  request.np_Length = 0;  // the job's frames set it
  request.np_Bits = format.Bits();
  request.np_Mode = MEM_HD | MEM_WAVE | (interleaved ? MEM_STEREO : 0);
  request.np_Tracks = interleaved ? 1 : format.Channels();
  request.np_Kind = PROJEKT_PHYSICAL;
  request.np_Show = 0;
  request.np_Rate = static_cast<int32_t>(format.Rate());
  ProjektInfo* target = MakeProjekt(&request);
  if (!target) return 0;
  // What the job would have set: one section, no grid.
  target->pi_Displays = 1;
  target->pi_ShowGrid = 0;
  target->pi_ActiveDisplay = 0;

  AviJobParams job;
  job.type = AVIJOB_EXTRACT;
  job.aviPath = name;
  job.secondPath = chosen;
  job.target = target;
  job.vip = vip;
  job.split = stereo && !interleaved;
  const int result = RunAviJob(&job, kCaptionExtract);
  if (result != AVIJOB_DONE) {
    DiscardProjekt(target, chosen);
    return 1;
  }
  // As long as the audio the job found, whatever the header said.
  const int32_t frames = static_cast<int32_t>(std::min<int64_t>(job.framesCopied, INT32_MAX / 2));
  for (int n = 0; n < TrackCount(target); ++n) {
    // The frame count is held to half of INT32_MAX, so its product with two channels still fits.
    SampleInfo* t = GetTrack(target, n);
    SetSampleSize(t, frames * t->si_Channels);
  }
  target->pi_Size = frames;
  const bool saved = SaveProjekt(target) != 0;
  target->pi_Changes = 0;
  CloseProjektWindow(target);
  if (!saved) return 1;
  ProjektInfo* p = OpenPhysProjektFile(chosen, 0, OPEN_HD, 1);
  if (!p) return 1;
  if (vip) SetProjektRate(vip, p->pi_Rate);
  UpdateGraphicData(p, 0, p->pi_Size);
  if (TheSampleBase) TheSampleBase->sb_ActivePhysProjekt = p;
  p->pi_CurrentRange = nullptr;
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = p->pi_Size;
  // Its window was drawn when it opened, before the whole was marked.
  RedrawProjekt(p);
  if (vip && InsertProjektObjects(vip, 0, 0, ColorFromFileName(chosen), 0x6E0000, 0, "AVI"))
    CreateUndoProjekt(vip);
  return 1;
}
