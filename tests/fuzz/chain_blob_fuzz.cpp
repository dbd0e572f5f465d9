// Chain blobs come from project files anyone may send: any bytes either are
// refused as the project reader's check refuses them, or make a chain whose
// records (none usable here: no plug-in is installed) are written back as
// exactly the bytes read, up to the end record. The end record is our own
// terminator: it is written anew, so what followed its name in its field
// (nothing any reader looks at) is not kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/projfile/projfile_tracks.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "plugins/blob.h"
#include "plugins/chain.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty folder of plug-ins: every record stays a placeholder.
  static const bool none = (setenv("LV2_PATH", FuzzFolder("chain_blob").c_str(), 1), true);
  (void)none;
  const std::string blob(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  PlugInChain* chain = plugins::NewChain(CHAIN_MIXER, CHAINKIND_TRACK, nullptr, 2);
  const bool read = plugins::ChainFromBlob(chain, blob, nullptr);
  bool empty = false;
  if (read != CheckChainBlob(data, size, &empty)) Finding("the reader and the project file's check disagree");
  if (read) {
    const std::string back = plugins::ChainToBlob(chain);
    const size_t records = back.size() - plugins::kNameBytes;
    if (back.compare(0, records, blob, 0, records) != 0) Finding("a record not written back as read");
    // The end record's name and its terminating zero.
    constexpr size_t kEndName = sizeof "END_OF_FILTERGRAF";
    if (blob.compare(records, kEndName, back, records, kEndName) != 0) Finding("the end record not where it was read");
    if (empty != chain->pc_PlugIns.empty()) Finding("an empty chain counted otherwise");
  }
  plugins::FreeChain(chain);
  return 0;
}
