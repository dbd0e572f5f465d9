// tess_lv2_probe URI RATE: runs the plug-in a few blocks in a process of its
// own; its exit (or the signal that ended it) is the verdict.
#include <cstdlib>

#include "platform/plugin/lv2host.h"

int main(int argc, char** argv) {
  if (argc != 3) return 5;
  return lv2::RunProbe(argv[1], std::atof(argv[2]));
}
