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

// A push button of a VIP window's track headers and header column (also the
// knob of a header slider and the thumb of a section scroll bar).
// Rectangle in section coordinates (x along time).
constexpr uint32_t HB_PRESSED = 0x1;
struct HeaderButton {
  int32_t hb_X;
  int32_t hb_Width;
  int32_t hb_Y;
  int32_t hb_Height;
  uint32_t hb_Flags;        // HB_PRESSED
  uint32_t hb_PressedColor; // 0x00BBGGRR
  uint32_t hb_RaisedColor;
  char hb_Label[48];        // drawn centred; empty for thumbs and knobs
};

// A horizontal slider of a track header (volume or pan). The value always
// lies in [hs_Min, hs_Max] once drawn; the knob's place is kept as drawn for
// the hit tests.
struct HeaderSlider {
  int32_t hs_X;
  int32_t hs_Width;
  int32_t hs_Y;
  int32_t hs_Height;        // 0: hidden
  char hs_Text[32];         // "V %ld dB", "P %ld dB"
  int32_t hs_Min;
  int32_t hs_Default;
  int32_t hs_Max;
  int32_t hs_Value;
  int32_t hs_KnobWidth;
  int32_t hs_Step;
  int32_t hs_KnobX;
  int32_t hs_KnobRight;
};

// The track buttons' slots.
enum HeaderButtonSlot { HB_MUTE, HB_SOLO, HB_LOCK, HB_VOLUME, HB_RECORD, HB_PAN, HB_INFO, HB_LINK, HB_SPARE,
                        kHeaderButtons };

// One LED of a level meter, in section coordinates.
constexpr uint32_t SEG_SHOWNLIT = 0x4;
constexpr uint32_t SEG_SHOWNUNLIT = 0x8;
struct MeterSegment {
  int32_t ms_Left, ms_Top, ms_Right, ms_Bottom;
  uint32_t ms_LitColor;
  uint32_t ms_UnlitColor;
  uint32_t ms_Drawn;        // SEG_SHOWN*, 0 before the first full draw
  int32_t ms_Threshold;     // lit when the level reaches it
  char ms_Label[4];
};
constexpr int kMeterSegments = 24;
constexpr uint32_t METER_SCALE = 0x1;
constexpr uint32_t METER_VISIBLE = 0x2;
struct LevelMeter {
  MeterSegment lm_Segments[kMeterSegments];
  int32_t lm_X, lm_Width, lm_Y, lm_Height;
  uint32_t lm_Flags;        // METER_*
  int32_t lm_PeakHold;      // threshold of the held segment
  int32_t lm_Level;         // linear peak, 32767 full scale
  double lm_Decay;
  int32_t lm_RecordLeft;    // the last recorded buffer's peaks, written by the recording
  int32_t lm_RecordRight;
};
