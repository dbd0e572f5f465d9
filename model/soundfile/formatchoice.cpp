#include "model/soundfile/formatchoice.h"

#include <vector>

#include "platform/ui/services.h"

namespace {

std::optional<std::vector<int>> Run(int dialog, std::vector<int> members) {
  ChoiceDialogRequest request;
  request.dialogId = dialog;
  request.members = std::move(members);
  const size_t count = request.members.size();
  auto result = Ui().RunChoiceDialog(request);
  if (result && result->size() != count) return std::nullopt;
  return result;
}

// One radio group holding the choice, started at index 0.
int AskOne(int dialog, int choices) {
  auto r = Run(dialog, {0});
  if (!r || (*r)[0] < 0 || (*r)[0] >= choices) return -1;
  return (*r)[0];
}

}  // namespace

int AskImportFormat() {
  const int32_t word = ImportFormatWord;
  auto r = Run(IDD_IMPORTFORMAT, {word & ~(IMPORT_STEREO | IMPORT_RAM),
                                  (word & IMPORT_STEREO) ? 1 : 0, (word & IMPORT_RAM) ? 1 : 0});
  if (!r) return -1;
  const int format = (*r)[0];
  if (format < IMPORT_16LE || format > IMPORT_8SIGNED) return -1;
  ImportFormatWord = format | ((*r)[1] == 1 ? IMPORT_STEREO : 0) | ((*r)[2] == 1 ? IMPORT_RAM : 0);
  return ImportFormatWord;
}

int AskExportByteOrder() { return AskOne(IDD_EXPORTBYTEORDER, 2); }

int AskExport8BitSign() { return AskOne(IDD_EXPORTSIGN, 2); }

int AskBitResolution(int bits) {
  auto r = Run(IDD_BITRESOLUTION, {bits - 1});
  // Seventeen buttons "1" to "16" and a hidden "Float".
  if (!r || (*r)[0] < 0 || (*r)[0] > 16) return -1;
  return (*r)[0] + 1;
}

bool AskSaveInFormat(const FormatColumn& current, FormatColumn* chosen) {
  // Members in the dialog's order: new wave, new layout, current wave,
  // current layout, new storage, current storage.
  auto r = Run(IDD_SAVEINFORMAT, {current.wave, current.layout, current.wave, current.layout,
                                  current.storage, current.storage});
  if (!r) return false;
  const auto& m = *r;
  if (m[1] < LAYOUT_MONO || m[1] > LAYOUT_STEREO || m[4] < 0 || m[4] > 1) return false;
  chosen->wave = current.wave;  // the wave box is not shown: it passes through
  chosen->layout = m[1];
  chosen->storage = m[4];
  return true;
}
