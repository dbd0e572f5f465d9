#pragma once
// The LED level meter's rules without drawing: the record dialog's two
// meters, their segment scale, the level with its decay and peak hold, and the
// changed-segment passes that paint only what differs from the screen. The
// window side hands a MeterFill that fills one rectangle. ui thread.
#include <cstdint>

#include "model/store/viewrecords.h"

// The record dialog's meters: 0 the left (or only) channel, 1 the right.
extern LevelMeter (&RecordMeters)[2];

// Segments laid out and drawn (0 bottom .. 19 top); 20..23 are never drawn.
constexpr int kRecordMeterSegments = 20;

// Fills one rectangle (right and bottom exclusive) with a colour 0x00BBGGRR.
struct MeterFill {
  virtual ~MeterFill() = default;
  virtual void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref) = 0;
};

// Stores rectangle and flags and lays the 20 segments out from the top down,
// with the record meters' thresholds and colours.
void LayoutRecordMeter(LevelMeter* meter, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
// Lays out meter 0 and 1 from the frames beside them (left, top, bottom of
// each frame); a missing frame (null) leaves its meter as it is.
struct MeterFrame {
  int32_t left, top, bottom;
};
void LayoutRecordMeters(const MeterFrame* left, const MeterFrame* right);

// The level rises to a higher value at once and falls by the decay factor
// (never below the new value); the peak hold follows the highest lit segment.
void SetMeterLevel(LevelMeter* meter, int32_t value);
void UpdateMeterPeakHold(LevelMeter* meter);
// True when the segment shows lit: at or under the level, or the held peak.
bool SegmentDueLit(const LevelMeter& meter, int k);

// Full paint of a visible meter: the held segment lit, every other unlit.
void PaintMeter(LevelMeter* meter, MeterFill& fill);
// One changed-segment pass over segments first..end-1: the lit pass fills the
// segments due lit that show unlit, the unlit pass the reverse; a segment
// never drawn is left alone.
void DrawMeterSegments(LevelMeter* meter, MeterFill& fill, int first, int end, bool unlitPass, uint32_t colorref);

// Both record meters: decay 0.8 per 1024 samples of buffer, level 0, the peak
// hold cleared when asked; then painted in full.
void ResetRecordMeters(int clearPeaks, int32_t samplesPerBuffer, MeterFill& fill);
// Feeds both meters with the peaks of a buffer and draws the changes in seven
// passes, one colour each.
void UpdateRecordMeters(int32_t peakLeft, int32_t peakRight, MeterFill& fill);
