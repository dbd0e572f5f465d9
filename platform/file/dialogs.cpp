// The file and directory dialogs of the core, asked through the services
// interface (the shell shows them, tests answer them), and the calls into the
// areas above this layer that the dialogs make. ui thread.
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/file/file.h"
#include "platform/file/file_lock.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "res/text.h"

namespace {

std::atomic<FileLayerHook> g_closeMciDevice{nullptr};
std::atomic<FileLayerHook> g_closeAllPlayUnits{nullptr};

// "Description|pattern|...||" as the services take it: without the closing bars.
std::string DialogFilter(std::string filter) {
  while (!filter.empty() && filter.back() == '|') filter.pop_back();
  return filter;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  std::string out;
  return BuildPathTo(directory, name, out);
}

int RunFileDialog(int titleId, std::string& directory, std::string* fileName,
                  const std::string& filter) {
  FileDialogPath.clear();
  // One trailing separator goes (the root keeps its only one).
  if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\'))
    directory.pop_back();
  // One dialog serves opening and "save as" alike: a name that does not exist
  // yet may be typed, and nothing is asked about one that does; each caller
  // decides what the name means (Save As writes it, an open reports it missing).
  FileDialogRequest request;
  request.save = false;
  request.fileMustExist = false;
  request.acceptLabel = "OK";
  request.title = std::string(ResText(titleId));
  request.initialPath = fileName && !fileName->empty() ? Join(directory, *fileName) : directory;
  request.filter = DialogFilter(filter);
  request.filterIndex = LastFilterIndex > 0 ? LastFilterIndex : 1;
  auto chosen = Ui().ChooseFile(request);
  int result = 0;
  if (chosen && !chosen->path.empty()) {
    LastFilterIndex = chosen->filterIndex;
    if (fileName) *fileName = GetPathFileName(chosen->path);
    directory = GetPathDir(chosen->path);
    FileDialogPath = chosen->path;
    result = 1;
  }
  CloseMciDevice();
  return result;
}

}  // namespace

int ChooseFile(int titleId, std::string& directory, std::string* fileName, int filterId) {
  return RunFileDialog(titleId, directory, fileName, std::string(ResText(filterId)));
}

int ChooseFileFilter(int titleId, std::string& directory, std::string* fileName,
                     const std::string& filter) {
  return RunFileDialog(titleId, directory, fileName, filter);
}

bool MayReplaceFile(const std::string& path, const std::string& own) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || ec) return true;
  // A file a project holds, here or in another running copy, is written by
  // that project alone: asking would offer to replace it under it.
  const WriteAccess access = MayWriteFileNow(path);
  const bool ownFile = !own.empty() && std::filesystem::equivalent(path, own, ec);
  if (access.answer == WriteAccess::Answer::HeldElsewhere || (access.answer == WriteAccess::Answer::HeldHere && !ownFile)) {
    MessageBoxText(HeldFileText(path, access));
    return false;
  }
  // The mode bits do not stop the superuser, and a replacement goes through
  // a new file beside it anyway: a file the user protected is replaced only
  // on an answer that names the protection.
  uint32_t attributes = 0;
  if (GetDosAttributes(path, &attributes) == 0 && (attributes & DOSATTR_READONLY) &&
      !(attributes & DOSATTR_DIRECTORY))
    return AskQuestion(FillResText(62380, {path}), 62381, 61368) == 1;
  if (!own.empty() && std::filesystem::equivalent(path, own, ec)) return true;
  return AskQuestion(FillResText(61950, {path}), 333, 61368) == 1;
}

int OpenAviFileDialog(int titleId, std::string* directory, std::string& fileName, int filterId) {
  CloseAllPlayUnits();
  FileDialogRequest request;
  request.save = false;
  request.fileMustExist = true;
  request.title = std::string(ResText(titleId));
  const std::string start = directory ? *directory : std::string();
  request.initialPath = fileName.empty() ? start : Join(start, fileName);
  request.filter = DialogFilter(std::string(ResText(filterId)));
  request.filterIndex = LastFilterIndex > 0 ? LastFilterIndex : 1;
  request.defaultExtension = "AVI";
  auto chosen = Ui().ChooseFile(request);
  if (!chosen || chosen->path.empty()) return 0;
  LastFilterIndex = chosen->filterIndex;
  FileDialogPath = chosen->path;
  if (directory) *directory = GetPathDir(chosen->path);
  fileName = GetPathFileName(chosen->path);
  return 1;
}

int CDirectoryDialog::DoModal() {
  auto chosen = Ui().ChooseDirectory(title_, initial_);
  if (!chosen || chosen->empty()) return IDCANCEL;
  DirectoryDialogPath = *chosen;
  return IDOK;
}

void SetCloseMciDeviceHook(FileLayerHook hook) { g_closeMciDevice.store(hook); }
void SetCloseAllPlayUnitsHook(FileLayerHook hook) { g_closeAllPlayUnits.store(hook); }

void CloseMciDevice() {
  if (FileLayerHook hook = g_closeMciDevice.load()) hook();
}

void CloseAllPlayUnits() {
  if (FileLayerHook hook = g_closeAllPlayUnits.load()) hook();
}
