#pragma once
// The controls of a VIP window's header column, without drawing: their
// places from the window layout, the buttons' labels and pressed states, the
// sliders' texts, hit tests and steps, and the level rules of the header
// meters. The drawing is view/ui's. ui thread.
#include <cstdint>

#include "model/store/viewrecords.h"

struct ProjektInfo;
struct SampleInfo;
struct ViewLayout;

// Places the view-memory and multi-card buttons and every visible track's
// buttons, meter and sliders (the body of LayoutHeaderControls).
void LayoutVipHeaderControls(ProjektInfo* projekt, const ViewLayout& layout);
// " R%ld" / " M%ld" with the 1-based device up to device index 8, else " %ld".
void SetRecordDeviceLabel(SampleInfo* track);
void SetOutputDeviceLabel(SampleInfo* track);
// The pressed state of every button follows the track's flag word.
SampleInfo* SetTrackButtonsFromFlags(SampleInfo* track);

bool HitHeaderControl(const HeaderButton& button, int32_t x, int32_t y);
bool HitHeaderSlider(const HeaderSlider& slider, int32_t x, int32_t y);

// "V %ld dB" of the track's volume word, "P %ld dB" of its pan word.
void FormatVolumeText(ProjektInfo* projekt, SampleInfo* track);
void FormatPanText(ProjektInfo* projekt, SampleInfo* track);
// The value clamped into the slider's range, stored, and the knob placed.
void PlaceSliderKnob(HeaderSlider* slider, int32_t value);
// 0 outside, 1 a step down (left of or on the knob's left edge), 2 a step up,
// 3 a drag starts on the knob.
int ClickHeaderSlider(ProjektInfo* projekt, SampleInfo* track, HeaderSlider* slider, int32_t x, int32_t y);
int DoubleClickHeaderSlider(ProjektInfo* projekt, SampleInfo* track, HeaderSlider* slider, int32_t x, int32_t y);
// The slider being dragged and its track (null when none).
HeaderSlider* DraggedHeaderSlider();
SampleInfo* DraggedHeaderTrack();
// Moves the dragged slider's value to mouse x; false when no drag runs.
bool MoveDraggedSlider(int32_t x);
void EndSliderDrag();
// A linked partner's volume when its leader moves from oldVolume to
// newVolume: scaled in the 0..65535 domain, then kept in -0x7FFF..0x7FFF.
int32_t PartnerVolume(int32_t partner, int32_t oldVolume, int32_t newVolume);

// --- header meters (level rules; painting is view/ui's)
// The meter's place and segments; nothing without WINFLAG_METERS.
void LayoutTrackMeter(ProjektInfo* projekt, LevelMeter* meter, int32_t left, int32_t top, int32_t width,
                      int32_t height, uint32_t flags);
// Thresholds of the 24 segments, quietest first.
int32_t MeterThreshold(int segment);
// Feeds one meter entry into the track levels (not the mixer's); false when
// nothing may change (index outside the tracks, not a headers VIP).
bool FeedTrackMeterLevel(ProjektInfo* projekt, int32_t index, int32_t left, int32_t right);
// The peak hold rises to the loudest segment the level reaches.
void RaisePeakHold(LevelMeter* meter);
// The level a record-armed track shows for its record peaks.
int32_t RecordMeterValue(ProjektInfo* projekt, int index);
