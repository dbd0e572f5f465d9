#pragma once
// The program's settings: plain globals read directly by every subsystem.
// Start values are set by InitSampleBase; the profile loader replaces them.
#include <cstdint>
#include <string>

struct Settings {
  // Folders (Linux forms of the start values).
  std::string ImportDirectory;
  std::string HDDirectory;
  std::string RamDirectory;
  std::string VipDirectory;

  int32_t FadeStartFaktor = 100;
  int32_t FadeEndFaktor = 100;
  int32_t HallAnteil = 80;
  int32_t HallDecay = 100;
  int32_t HallRaum = 100;
  int32_t EchoDelay = 300;
  int32_t EchoDecay = 80;
  int32_t LowPassCenter = 4000;
  int32_t BandPassCenter = 2000;
  int32_t BandPassWidth = 1000;
  int32_t HighPassCenter = 1000;
  uint32_t ObjectDef1 = 5747;
  uint32_t ObjectDef2 = 4098;
  int32_t Spurenzahl = 2;
  int32_t SyncSMPTEType = 4;
  uint32_t DitherFlags = 1;
  uint32_t ObjectReplaceFlags = 64;
  int32_t RecordRate = 44100;
  int32_t Record8Bit = 0;
  int32_t RecordDevice = 0;
  int32_t PlayDevice = 0;
  uint32_t NewVipFlags = 0x1088;
  int32_t MaxBlockNumber = 15;
};

extern Settings TheSettings;

// Gives every setting its start value (the folders in their Linux forms).
void SetSettingStartValues();
