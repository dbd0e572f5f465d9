#pragma once
// The view records that projects and tracks embed: the selection record and
// the per-track view section. Plain words; the operations on them are in
// model/project/viewsection.h. ui thread.
#include <cstdint>

// The selection (and the record of the previous selection). 36 bytes.
struct RangeInfo {
  int32_t ri_Left;          // selection start, samples
  int32_t ri_Right;         // selection end
  int32_t ri_Upper;         // vertical extent: upper value
  int32_t ri_Lower;         // lower value
  int32_t ri_Reserved[3];
  int32_t ri_StartChannel;  // first selected track; -1/-1 means none chosen yet
  int32_t ri_EndChannel;    // last selected track
};

// What one display shows of one track. Fields 1-4 come from the window
// layout, 5-9 from zoom and scroll, 10-14 are the same five as last drawn.
struct ViewSection {
  int32_t vs_X;
  int32_t vs_Y;
  int32_t vs_Width;
  int32_t vs_Height;
  float vs_MaxValue;
  float vs_MinValue;
  int32_t vs_StartSample;
  int32_t vs_EndSample;
  float vs_WaveZoom;
  float vs_DrawnMaxValue;
  float vs_DrawnMinValue;
  int32_t vs_DrawnStartSample;
  int32_t vs_DrawnEndSample;
  float vs_DrawnWaveZoom;
  int32_t vs_Active;
};

constexpr int kDisplays = 3;

// One stored view (zoom and scroll, "S" bank; or zoom level, "Z" bank) per
// display: the vertical pair (virtual: first and end visible track; physical:
// max and min value) and the span from vm_Start to vm_End (the "Z" bank uses
// only its width, vm_End - vm_Start).
struct ViewMemoryDisplay {
  int32_t vm_Upper;
  int32_t vm_Lower;
  int32_t vm_Start;
  int32_t vm_End;
};
struct ViewMemory {
  ViewMemoryDisplay vm_Displays[kDisplays];
  int32_t vm_DisplayCount;
};
constexpr int kViewMemories = 4;
