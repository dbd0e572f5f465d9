/*
 * Runs AVI audio jobs on a worker thread and offers the two commands that put a project's mix into
 * a video. Each command renders the mix to a temporary wave, fills an AviJobParams, passes it to
 * RunAviJob and then removes the wave. RunAviJob shares a CProgressState between the worker and
 * the waiting dialog, and shows messages only after the join. The worker turns a cancel into its
 * own result and deletes the output of a failed extract or copy.
 */
#include "model/soundfile/avijobs.h"

#include <thread>

#include "model/base/prim.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/timeconv.h"
#include "model/services/avijobs.h"
#include "model/soundfile/avicopy.h"
#include "model/soundfile/wavchunks.h"
#include "platform/file/file.h"
#include "platform/msg/progress_state.h"
#include "platform/sys/folders.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "platform/video/video.h"
#include "res/strings.h"

namespace {

constexpr int kCaptionCopy = 110;
constexpr int kCaptionReplace = 111;

int RunJob(AviJobParams& job, CProgressState& state) {
  switch (job.type) {
    case AVIJOB_EXTRACT: return ExtractAviAudioJob(job, state);
    case AVIJOB_REPLACE: return ReplaceAviAudioJob(job, state);
    case AVIJOB_COPY: return CopyAviWithAudioJob(job.aviPath, job.secondPath, job.wavePath, state);
    default: return AVIJOB_AVI_STRUCTURE;
  }
}

// The project's mix, as long as the video, into the temporary wave: a
// physical project is written as its wave export writes it, a virtual one
// rendered. False after a message.
bool RenderTempWave(ProjektInfo* p, std::string* wave) {
  const std::string& avi = p->pi_AviFileName;
  // Asked for first, so that an unreadable video ends the command before a wave is written; a
  // negative length means unreadable.
  const int64_t ms = GetAviVideoLength(avi);
  if (ms < 0) {
    MessageBoxText("The video\n" + avi + "\ncannot be read.");
    return false;
  }
  MakeTempAviWavePath(p, *wave);
  // No length is passed on this path, so the wave may end before the video; the replace and copy
  // jobs fill the remainder with silence.
  if (p->pi_Kind == PROJEKT_PHYSICAL) return WriteWaveFile(*wave, p) != 0;
  return RenderProjektToWaveFile(p, *wave, MsToSamples(p, ms)) != 0;
}

}  // namespace

void AviJobThreadProc(CProgressState* state) {
  auto* job = static_cast<AviJobParams*>(state->GetTaskData());
  int result = RunJob(*job, *state);
  // A cancel wins over any result, even AVIJOB_DONE, so a copy that finished just as the user
  // cancelled is deleted as well. A replace works in place and has no output of its own to delete.
  if (state->IsCancelled()) result = AVIJOB_CANCELLED;
  if (result != AVIJOB_DONE && (job->type == AVIJOB_EXTRACT || job->type == AVIJOB_COPY)) {
    std::string output = job->secondPath;
    RemoveFile(output, 0);
  }
  state->SetDone(result);
}

void ShowAviJobError(int result) {
  switch (result) {
    case AVIJOB_NOT_PCM: MessageBoxId(297, MB_OK); break;
    case AVIJOB_FORMATS_DIFFER: MessageBoxId(296, MB_OK); break;
    case AVIJOB_NO_AUDIO_DATA: MessageBoxId(299, MB_OK); break;
    default: break;
  }
}

int RunAviJob(AviJobParams* job, int captionId) {
  CProgressState state;
  state.SetTaskData(job);
  std::thread worker([&state] {
    LowerThreadPriority();
    AviJobThreadProc(&state);
  });
  WaitInProgressDialog(state, std::string(ResText(captionId)));
  // The worker holds references to state and, through it, to the caller's job, so neither may go
  // away before this join.
  worker.join();
  const int result = state.GetResult();
  // Messages are the user-interface thread's: shown once the worker ended.
  ShowAviJobError(result);
  return result;
}

int MakeTempAviWavePath(ProjektInfo*, std::string& out) {
  // The folder of HD projects is only made when a project is first saved
  // there: a new user's may not be there yet.
  if (!TheSettings.HDDirectory.empty()) EnsureDirectory(TheSettings.HDDirectory);
  BuildPathTo(TheSettings.HDDirectory, "TempAviWave.wav", out);
  return 1;
}

int ReplaceAudioInVideo(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_AviFileName.empty()) {
    MessageBoxId(298, MB_OK);
    return 0;
  }
  std::string wave;
  if (!RenderTempWave(p, &wave)) return 0;
  AviJobParams job;
  job.type = AVIJOB_REPLACE;
  job.aviPath = p->pi_AviFileName;
  job.secondPath = wave;
  RunAviJob(&job, kCaptionReplace);
  // Removed whatever the job's result, which the command does not pass on: it returns 0 either
  // way.
  RemoveFile(wave, 0);
  return 0;
}

int ReplaceAudioInVideoCopy(ProjektInfo* p) {
  if (!p) return 0;
  if (p->pi_AviFileName.empty()) {
    MessageBoxId(298, MB_OK);
    return 0;
  }
  std::string name = TheSettings.MidiProjectName;
  SetExtAVI(name, false);
  // The name is asked for before rendering, so a cancelled dialog leaves no temporary wave behind.
  if (!ChooseFile(61435, TheSettings.MidiDirectoryName, &name, 178)) return 0;
  std::string output = FileDialogPath;
  SetExtAVI(output, true);
  std::string wave;
  if (!RenderTempWave(p, &wave)) return 0;
  AviJobParams job;
  job.type = AVIJOB_COPY;
  job.aviPath = p->pi_AviFileName;
  job.secondPath = output;
  job.wavePath = wave;
  RunAviJob(&job, kCaptionCopy);
  RemoveFile(wave, 0);
  return 0;
}
