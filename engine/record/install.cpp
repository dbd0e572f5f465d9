#include "engine/record/install.h"

#include "engine/record/recordunit.h"
#include "model/services/recording.h"

namespace {

struct RecorderInputs final : ModelRecording {
  const char* GetWaveInDeviceName(int index) override { return RecordDeviceName(index); }
};

}  // namespace

void InstallRecordEngine() {
  static RecorderInputs inputs;
  Service<ModelRecording>::Install(&inputs);
  InitRecordUnits();
}
