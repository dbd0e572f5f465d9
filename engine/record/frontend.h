#pragma once
// What the recorder asks of the record dialog, the multitrack dialog and the
// meters while buffers arrive. The dialogs install it; until then nothing is
// open and nothing is shown. ui thread.
#include <cstdint>
#include <string>

#include "platform/sys/service.h"

struct ProjektInfo;
struct RecordUnit;

struct DefaultRecordFrontEnd;
struct RecordFrontEnd {
  static constexpr const char* kArea = "recording";
  static constexpr const char* kName = "RecordFrontEnd";
  using Default = DefaultRecordFrontEnd;
  virtual ~RecordFrontEnd() = default;
  // True while the record dialog is open.
  virtual bool IsRecordDialogOpen() = 0;
  // The record dialog's StopRecording (Escape, the right button, a failed store).
  virtual void StopRecordingFromEngine() = 0;
  // Dialog 257's Stop for a multitrack recording of vip.
  virtual void StopMultiTrackFromEngine(ProjektInfo* vip) = 0;
  // The record time of a unit, into the open dialogs' "Record Time:" field.
  virtual void ShowRecordTime(RecordUnit* unit, const std::string& text) = 0;
  // The record dialog's meters, fed with the unit's peaks.
  virtual void UpdateRecordMeters(RecordUnit* unit) = 0;
  // The VIP track meters of a unit.
  virtual void ShowTrackInputPeaks(RecordUnit* unit, int32_t left, int32_t right) = 0;
};

struct DefaultRecordFrontEnd final : RecordFrontEnd {
  bool IsRecordDialogOpen() override {
    TESS_DEFAULT_REACHED();
    return false;
  }
  void StopRecordingFromEngine() override { TESS_DEFAULT_REACHED(); }
  void StopMultiTrackFromEngine(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
  void ShowRecordTime(RecordUnit*, const std::string&) override { TESS_DEFAULT_REACHED(); }
  void UpdateRecordMeters(RecordUnit*) override { TESS_DEFAULT_REACHED(); }
  void ShowTrackInputPeaks(RecordUnit*, int32_t, int32_t) override { TESS_DEFAULT_REACHED(); }
};
