#include "tests/shell/ui/fakes.h"

#include <algorithm>

#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/msg/msg.h"
#include "shell/later.h"
#include "tests/support/projekt_builder.h"

Fakes fakes;

int Fakes::Count(const std::string& entry) const {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

ProjektInfo* MakeTestProjekt(const std::string& name, bool hd, bool show, bool vip) {
  ProjektBuilder b(name);
  if (vip)
    b.Vip(0).Storage(0).Length(10);
  else if (hd)
    b.Hd();
  return b.Folder(fakes.projektDir).Minimised(!show).Make();
}

void AVIFileInit() { fakes.log.push_back("AVIFileInit"); }
void AVIFileExit() { fakes.log.push_back("AVIFileExit"); }
int RegisterCmMessages() {
  fakes.log.push_back("RegisterCmMessages");
  return fakes.peers;
}
void CmSendClose() { fakes.log.push_back("CmSendClose"); }
void ReadShortcuts(const char*) { fakes.log.push_back("ReadShortcuts"); }
void LoadControllerMap(const char*) { fakes.log.push_back("LoadControllerMap"); }
int FakeReadSession(const std::string&, int openProjekts, int placeMain) {
  fakes.log.push_back("ReadSession " + std::to_string(openProjekts) + std::to_string(placeMain));
  if (openProjekts)
    for (const std::string& name : fakes.sessionProjekts) {
      fakes.log.push_back("session opens " + name);
      const bool vip = name.size() > 4 && name.substr(name.size() - 4) == ".VIP";
      MakeTestProjekt(name, false, true, vip);
    }
  return 1;
}
void InitPlayListLock() { fakes.log.push_back("InitPlayListLock"); }
void CloseMidiSyncPorts() { fakes.log.push_back("CloseMidiSyncPorts"); }
void StopPlay() {
  fakes.log.push_back("StopPlay");
  fakes.playing = false;
}
bool IsPlaybackRunning() { return fakes.playing; }
bool ArePlayUnitsIdle() {
  ++fakes.timerTicks;
  return true;
}
void RunRecordParameterDialog(ProjektInfo* p) {
  fakes.log.push_back(std::string("RunRecordParameterDialog") +
                      (p && p->pi_Kind == PROJEKT_VIRTUAL ? " on a VIP" : ""));
}
void OpenTimeDisplay() { fakes.log.push_back("OpenTimeDisplay"); }
void OpenTransportWindow() { fakes.log.push_back("OpenTransportWindow"); }
void ToggleMixerWindow() { fakes.log.push_back("ToggleMixerWindow"); }
int StoreTimeDisplayPos(int store) {
  fakes.log.push_back("StoreTimeDisplayPos " + std::to_string(store));
  return 0;
}
int IsTransportOpen(int store) {
  fakes.log.push_back("IsTransportOpen " + std::to_string(store));
  return 0;
}
int IsMixerOpen(int store) {
  fakes.log.push_back("IsMixerOpen " + std::to_string(store));
  return fakes.mixerOpen ? 1 : 0;
}
void MakeDitherTable() { fakes.log.push_back("MakeDitherTable"); }
bool TipShowsAtStart() { return fakes.tipAtStart; }
void RunTipOfTheDay() { fakes.log.push_back("RunTipOfTheDay"); }
void RunAboutDialog() { fakes.log.push_back("RunAboutDialog"); }
ProjektInfo* FakeOpenProjektByName(const std::string& path, int, int) {
  fakes.log.push_back("open " + path);
  return nullptr;
}
int CopyProjektToFile(ProjektInfo* p, const std::string& path, int, int, int) {
  fakes.log.push_back("CopyProjektToFile " + p->pi_Name + " " + path);
  return fakes.copyResult;
}
void WomData(const Message&) { fakes.log.push_back("WomData"); }
