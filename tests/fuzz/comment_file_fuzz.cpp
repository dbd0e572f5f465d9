// A project's comment file (".ASC") may come from anyone: any bytes read as a
// text of at most 31999 characters up to its first zero byte, and that text
// written by OK and read again is the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/base/samplebase.h"
#include "model/project/corestate.h"
#include "model/state/state.h"
#include "platform/sys/service.h"
#include "shell/install.h"
#include "shell/project_info.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/fuzz_projekts.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_ui.h"

namespace {

const std::string& Folder() { return FuzzFolder("comment_file"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedUi ui;
  ResetAllState();
  service::ResetAll();
  InstallShell();
  if (!InitSampleBase()) __builtin_trap();
  ProjektInfo* p = MakeRamProjekt("FUZZ.RAP", Folder(), 100);
  const std::string path = CommentFilePath(p);
  WriteWhole(path, bytes);
  const CommentRecord first = LoadComment(p);
  if (!first.fileFound) Finding("a comment file that is there is not found");
  if (first.text.size() > static_cast<size_t>(kCommentChars)) Finding("a comment longer than the dialog holds");
  if (std::memchr(first.text.data(), 0, first.text.size())) Finding("a comment with a zero byte inside");
  if (bytes.substr(0, first.text.size()) != first.text) Finding("a comment that is not the file's start");
  ApplyComment(first, true, first.text, 0, 0);
  const CommentRecord second = LoadComment(p);
  if (second.text != first.text) Finding("a comment written by OK reads back differently");
  if (!ui.shown.empty()) Finding("a message while reading or writing a comment");
  DeleteEveryProjekt();
  ResetAllState();
  service::ResetAll();
  return 0;
}
