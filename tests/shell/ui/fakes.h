#pragma once
// Stand-ins for the areas the shell calls that the tests simulate: each
// records its call in the event log and answers as the test set it.
#include <string>
#include <vector>

struct ProjektInfo;

struct Fakes {
  std::vector<std::string> log;
  bool playing = false;
  int copyResult = 1;
  int peers = 0;
  bool tipAtStart = false;
  int timerTicks = 0;
  bool mixerOpen = false;  // what the mixer says when asked
  // Lines of the start-up session ("name" per project) that ReadSession opens.
  std::vector<std::string> sessionProjekts;
  std::string projektDir = "/tmp/";  // where test projects are made
  void Clear() { *this = Fakes{}; }
  int Count(const std::string& entry) const;
};

extern Fakes fakes;

// Installs the stand-ins above in place of the areas' services (the fixture
// calls it after resetting every slot).
void InstallFakes();

// Recorders in place of the project model's opener and session reader.
ProjektInfo* FakeOpenProjektByName(const std::string& path, int show, int retry);
int FakeReadSession(const std::string& path, int openProjekts, int placeMain);

// A physical RAM project (or HD with hd) of one track, made through the
// project road, so that it gets a window when the services give one.
ProjektInfo* MakeTestProjekt(const std::string& name, bool hd = false, bool show = true,
                             bool vip = false);
