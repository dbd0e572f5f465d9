#pragma once
// The FFT filter's settings record. The field names are the keys of its
// setup files; the defaults are those of the first opening of the filter's
// dialog in a program run. The engine reads Resolution, the precisions, the
// modes and the analysis fields; the rest belongs to the dialog's display.
// ui thread.
#include <cstdint>

struct FFTFilterSettings {
  int32_t Resolution = 2048;          // FFT length n, a power of two
  int16_t Analyse_Precision = 0;      // 0 Normal (hop n), 1 High (n/2), 2 (n/8)
  int16_t Drawmode = 1;               // 1 line, 2 bars
  int16_t Freq_lin_vs_log = 2;        // 1 linear, 2 logarithmic
  int16_t dB_lin_vs_log = 2;          // 1 linear, 2 dB
  float Scrollx = 1.0f;
  float Scrolly = 600.0f;
  float Zoomy_Filter = 500.0f;
  int16_t Zoomx = 0;
  int16_t Zoomy = 600;
  int16_t Notes_vs_kHz = 1;           // 1 Hz, 2 note names
  int16_t Threshold = -120;           // dB
  int16_t Edit_Mode = 2;              // 1 Analyse, 2 Filter, 3 Direct/Match
  int16_t Max_Range = 30;             // dB
  int16_t Min_Range = -114;           // dB
  int16_t Channels = 3;               // 1 Left, 2 Right, 3 Both
  int16_t Gitter = 2;                 // grid: 1 off, 2 on
  int16_t Number_Figures = 2;         // curves drawn: 1..3
  int32_t Filter_Precision = 3;       // offline: 10 Test, 8 Low, 3 Normal, 4 High
  int32_t Filter_Precision_Realtime = 8;
  int16_t Analyse_Accuracy = 1;       // 1 Noise (no window), 2 Tones (Hann)
  int16_t Anal_Frames = 1;            // seconds analysed for the static spectrum
  int16_t Mode = 1;                   // 1 Static, 2 Dynamic Start, 3 Dynamic End
  int16_t Morph_Mode = 2;             // 1 Direct, 2 Circle/Direct, 3 Circle, 4 Static
  float Vol = 0.0f;                   // output gain in dB

  bool operator==(const FFTFilterSettings&) const = default;
};
