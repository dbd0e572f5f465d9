#pragma once
// One track's objects mixed into its stereo scratch for one render piece: the
// source read and converted to the render precision, the fades with their
// curve shapes, object and track volume or the volume curve, and the pan or
// the pan curve. In 16-bit precision through the saturating 16-bit kernels,
// in float precision on floats of the 24-bit scale (a 16-bit sample s is
// 256 s). Nothing is allocated. ui thread.
#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
struct PlayUnit;

constexpr int32_t PRECISION_INT16 = 1;
constexpr int32_t PRECISION_FLOAT = 2;

struct VipRenderContext {
  int32_t vr_Pos;
  ProjektInfo* vr_Projekt;
  int32_t vr_WindowStart;
  int32_t vr_WindowEnd;
  int32_t vr_SelLeft;
  int32_t vr_SelRight;
  double vr_Speed;
  int32_t vr_FirstTrack;
  int32_t vr_EndTrack;
  int32_t vr_SampleFormat;
  int32_t vr_Device;
  PlayUnit* vr_Unit;       // its read buffer takes file reads
  int32_t vr_Precision;    // PRECISION_INT16 or PRECISION_FLOAT
  uint32_t vr_DitherSeed;  // the dither's start positions, per run
};

// buffer and scratch hold int16_t or float samples by the precision. 1, or 0
// when a source could not be read.
int MixTrackObjects(VipRenderContext* context, SampleInfo* track, void* objectBuffer, void* scratch,
                    int32_t position, int32_t frames, int32_t offset);
// The live input of a record track in place of its objects: frames of
// interleaved stereo 16-bit input into the clear scratch, by the track's pan,
// the VIP's attenuation and the track's volume. 1.
int MixTrackInput(VipRenderContext* context, SampleInfo* track, const int16_t* input, void* objectBuffer,
                  void* scratch, int32_t frames);
int MixObject(VipRenderContext* context, PlayListEntry* object, SampleInfo* track, void* objectBuffer,
              void* scratch, int32_t frames, int32_t offset, int32_t spanStart);

// Float samples on the 24-bit scale to 16 bits in place (the 16-bit samples
// take the first half of the bytes), with the dither of the settings; the
// rounding takes halves away from 0, NaN gives 0, anything beyond the 16-bit
// range saturates.
void ConvertFloatTo16Dither(float* samples, int32_t count, uint32_t* seed);
// Whether the track is muted (muted by a solo elsewhere, or muted and not
// soloed).
bool IsTrackMuted(const SampleInfo* track);
