// tess_lv2_probe URI RATE [READYFD]: runs the plug-in a few blocks in a
// process of its own; its exit (or the signal that ended it) is the verdict.
// READYFD gets a byte when the plug-in's own code is about to run.
#include <cstdlib>

#include "platform/plugin/lv2host.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 5;
  return lv2::RunProbe(argv[1], std::atof(argv[2]), argc == 4 ? std::atoi(argv[3]) : -1);
}
