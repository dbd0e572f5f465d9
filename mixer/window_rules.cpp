// The console's "F" buttons (plug-in chains of the strips, the master and the
// AUX returns), Mix to File with its target, the play parameters, and the
// rules of the track bouncing dialog.
#include "mixer/window_rules.h"

#include "engine/mixtofile.h"
#include "engine/playunit.h"
#include "mixer/console.h"
#include "mixer/services/chains.h"
#include "mixer/services/play_parameters.h"
#include "mixer/setup_file.h"
#include "mixer/strips.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"

namespace {

constexpr int kIdMixToFile = 469, kIdMixFileName = 467, kIdPlayParameters = 458;
constexpr int kIdLoadSetup = 190, kIdSaveSetup = 191;

bool IsPairType(const ProjektInfo* p) {
  return p->pi_VIPType == 1 || p->pi_VIPType == 2 || p->pi_VIPType == 3 || p->pi_VIPType == 8;
}

int StripOfPlugIns(int id) {
  for (int s = 0; s < 8; s++)
    if (kStripIds[s].plugIns == id) return s;
  return -1;
}

struct AuxButton {
  uint32_t ret, send, out;
  int box;
  PlugInChain** chain;
};
AuxButton AuxOf(int id) {
  MixMaster* mm = CurrentMixMaster;
  if (id == kIdAux1F) return {MM_AUX1RETURN, MM_AUX1SEND, MM_AUX1OUT, kIdAux1Out, &mm->mm_Aux1Chain};
  return {MM_AUX2RETURN, MM_AUX2SEND, MM_AUX2OUT, kIdAux2Out, &mm->mm_Aux2Chain};
}

}  // namespace

void MixerConsole::OnPlugIns(int id, bool pressed) {
  MixMaster* mm = CurrentMixMaster;
  // The window shows the button as clicked (and the AUX box as its flag
  // says): what the records decide below is shown against that.
  checks[id] = pressed;
  if (id == kIdAux1F || id == kIdAux2F) checks[AuxOf(id).box] = (mm->mm_Flags & AuxOf(id).out) != 0;
  const int strip = StripOfPlugIns(id);
  if (strip >= 0) {
    MixTrack* m = MixStrips[strip];
    m->mt_Flags = pressed && m->mt_PlugInChain ? m->mt_Flags | MT_PLUGINS : m->mt_Flags & ~MT_PLUGINS;
  } else if (id == kIdMasterF) {
    mm->mm_Flags = pressed && mm->mm_PlugInChain ? mm->mm_Flags | MM_PLUGINS : mm->mm_Flags & ~MM_PLUGINS;
  } else if (id == kIdAux1F || id == kIdAux2F) {
    const AuxButton a = AuxOf(id);
    // A running external output keeps its AUX: the return cannot take over.
    if (!(IsPlaying && pressed && (mm->mm_Flags & a.out))) {
      if (pressed) {
        if (mm->mm_Flags & a.out) {
          SetCheck(a.box, false);
          mm->mm_Flags &= ~a.out;
        }
        mm->mm_Flags |= a.ret | a.send;
      } else {
        mm->mm_Flags &= ~(a.ret | a.send);
      }
      if (!*a.chain) mm->mm_Flags &= ~(a.ret | a.send);
    }
  }
  NoteMixChange();
  UpdateMixerButtons();
  FocusPlayStop();
}

void MixerConsole::OnRightButton(int id) {
  ProjektInfo* p = MixerProjekt();
  MixMaster* mm = CurrentMixMaster;
  if (id == kIdAux1F || id == kIdAux2F) checks[AuxOf(id).box] = (mm->mm_Flags & AuxOf(id).out) != 0;
  const int strip = StripOfPlugIns(id);
  if (strip >= 0) {
    ShowPlugInChain(&MixStrips[strip]->mt_PlugInChain, 1);
    if (MixStrips[strip]->mt_PlugInChain) MixStrips[strip]->mt_Flags |= MT_PLUGINS;
  } else if (id == kIdMasterF) {
    if (!p) return;
    ShowPlugInChain(&mm->mm_PlugInChain, 2);
    if (mm->mm_PlugInChain) mm->mm_Flags |= MM_PLUGINS;
  } else if (id == kIdAux1F || id == kIdAux2F) {
    const AuxButton a = AuxOf(id);
    if (!p || (IsPlaying && !*a.chain)) return;
    ShowPlugInChain(a.chain, 3);
    if (*a.chain) {
      if (mm->mm_Flags & a.out) {
        SetCheck(a.box, false);
        mm->mm_Flags &= ~a.out;
      }
      mm->mm_Flags |= a.ret | a.send;
    }
  } else {
    return;
  }
  NoteMixChange();
  UpdateMixerButtons();
  FocusPlayStop();
}

void MixerConsole::OnMixToFile(bool on) {
  ProjektInfo* p = MixerProjekt();
  if (p) p->pi_Flags = on ? p->pi_Flags | PIF_MIXTOFILE : p->pi_Flags & ~PIF_MIXTOFILE;
  SetCheck(kIdMixToFile, p && (p->pi_Flags & PIF_MIXTOFILE));
}

void MixerConsole::ShowMixToFile() {
  // The files the target gets, as Mix to File makes them: the settings'
  // filter "*.hdp" and an empty folder are not where they go, and the audio
  // is in a wave file beside the project file.
  SetText(kIdStatus, MixToFilePath() + " + " + GetPathFileName(MixToFileWavePath()));
  ProjektInfo* p = MixerProjekt();
  SetCheck(kIdMixToFile, p && (p->pi_Flags & PIF_MIXTOFILE));
}

void MixerShowMixToFile(ProjektInfo* vip) {
  if (TheMixerDlg && vip && MixerProjekt() == vip) TheMixerDlg->ShowMixToFile();
}

void MixerConsole::OnMixFileName() {
  Settings& s = TheSettings;
  const std::string folder = s.OutputDirectoryName, name = s.OutputProjectName;
  if (!ChooseFile(61292, s.OutputDirectoryName, &s.OutputProjectName, 61262)) return;
  // Every run writes the target's files anew: a file there already (the
  // user's own wave of that name) is given up only when the user says so.
  const std::string files[] = {MixToFilePath(), MixToFileWavePath()};
  for (const std::string& f : files)
    if (!MayReplaceFile(f)) {
      s.OutputDirectoryName = folder;
      s.OutputProjectName = name;
      break;
    }
  ShowMixToFile();
  FocusPlayStop();
}

void MixerConsole::EnableFileButtons() {
  const bool plugIns = service::IsInstalled(MixerPlugInChains::kArea);
  for (const StripIds& ids : kStripIds) Enable(ids.plugIns, plugIns);
  for (int id : {kIdMasterF, kIdAux1F, kIdAux2F}) Enable(id, plugIns);
  Enable(kIdPlayParameters, service::IsInstalled(MixerPlayParameters::kArea));
  for (int id : {kIdLoadSetup, kIdSaveSetup, kIdMixToFile, kIdMixFileName}) Enable(id, true);
}

// --- track bouncing

TrackBounceChoice OpenTrackBounce(const ProjektInfo* p) {
  const uint32_t f = TheSettings.Flags;
  TrackBounceChoice c;
  c.tb_Range = (f & FLAGS_BOUNCE_COMPLETE) ? 1 : 0;
  c.tb_MaxAmplitude = (f & FLAGS_BOUNCE_MAXAMP) != 0;
  c.twoMonoEnabled = IsPairType(p);
  c.tb_TwoMono = ((f & FLAGS_BOUNCE_TWOMONO) && p->pi_VIPType >= 1 && p->pi_VIPType <= 3) || p->pi_VIPType == 8;
  return c;
}

bool AcceptTrackBounce(ProjektInfo* p, const TrackBounceChoice& c) {
  uint32_t& f = TheSettings.Flags;
  f = c.tb_Range == 1 ? f | FLAGS_BOUNCE_COMPLETE : f & ~FLAGS_BOUNCE_COMPLETE;
  f = c.tb_MaxAmplitude ? f | FLAGS_BOUNCE_MAXAMP : f & ~FLAGS_BOUNCE_MAXAMP;
  if (IsPairType(p)) f = c.tb_TwoMono ? f | FLAGS_BOUNCE_TWOMONO : f & ~FLAGS_BOUNCE_TWOMONO;
  if (c.tb_Range == 1 || p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right) return true;
  MsgNoRangeMarked();
  return false;
}
