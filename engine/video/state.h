#pragma once
// The video link's run-time state: the stand-alone link a recording without
// a project uses (its settings and open device), and the hooks of the window
// side. ui thread.
#include <cstdint>
#include <string>

struct ProjektInfo;

struct StandaloneVideoLink {
  std::string path;
  uint32_t flags = 0x18;
  int32_t offset = 0;  // samples
  double fx = 1.0;
  uint32_t device = 0;
};

struct VideoRunState {
  StandaloneVideoLink standalone;
};
extern VideoRunState TheVideoState;

// Registered with ResetAllState: the record afresh and every media device
// closed.
void ResetVideoState();
