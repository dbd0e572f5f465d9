// The program's start as main() makes it, in a process where nothing ran
// before: no test fixture has reset any state here, so what the program meets
// is what a user's run meets.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "mixer/strips.h"
#include "shell/ui/program/install_list.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  StartProgramServices();
  int failures = 0;
  auto expect = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "program start: %s\n", what);
      ++failures;
    }
  };
  // The mixer's window can be opened before any VIP is shown.
  expect(CurrentMixMaster == &DefaultMixMaster, "the mixer has no master");
  for (int i = 0; i < kMixStrips; i++) expect(MixStrips[i] == &ScratchStrips[i], "a strip points at no record");
  return failures == 0 ? 0 : 1;
}
