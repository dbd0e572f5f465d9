/*
 * Supplies the behaviour of a program without windows, and holds the one pointer that decides
 * which services Ui() hands out. Messages and questions go to stderr and count as closed; the
 * dialogs give nothing, as if cancelled. An implementation derived from UiServices replaces these
 * methods one by one and takes effect through SetUiServices.
 */
#include "platform/ui/services.h"

#include <cstdio>

UiAnswer UiServices::ShowMessageBox(const MessageBoxRequest& request) {
  // No window: the text still reaches whoever runs the program.
  std::fprintf(stderr, "tessaroven: %s\n", request.text.c_str());
  // Closed rather than Failed: callers then get the box's refusing button, or IDOK for a plain OK
  // box, instead of 0.
  return UiAnswer::Closed;
}

UiAnswer UiServices::ShowQuestion(const QuestionRequest& request) {
  std::fprintf(stderr, "tessaroven: %s (no answer: cancelled)\n", request.text.c_str());
  return UiAnswer::Closed;
}

void UiServices::ShowStatusText(int, const std::string&) {}
void UiServices::StartProgress(const std::string&) {}
void UiServices::SetProgress(int64_t, int64_t) {}
void UiServices::EndProgress() {}
bool UiServices::IsKeyDown(int) { return false; }
// Asks the virtual IsKeyDown, so overriding that alone is enough for key polling; the 0x1 bit is
// not reported here.
int UiServices::AsyncKeyState(int virtualKey) { return IsKeyDown(virtualKey) ? 0x8000 : 0; }
void UiServices::ForgetKey(int) {}
void UiServices::KeepResponsive() {}
// Reports success, unlike its neighbours, so a missing window does not count as a failure to open.
bool UiServices::OpenProjektWindow(ProjektInfo*, bool) { return true; }
std::optional<FileDialogResult> UiServices::ChooseFile(const FileDialogRequest&) { return std::nullopt; }
std::optional<std::string> UiServices::ChooseDirectory(const std::string&, const std::string&) {
  return std::nullopt;
}
ScreenSize UiServices::GetScreenSize() { return {}; }
bool UiServices::CloseProjektWindow(ProjektInfo*) { return false; }
bool UiServices::ActivateProjektWindow(ProjektInfo*) { return false; }
bool UiServices::MovePointer(ProjektInfo*, int32_t, int32_t) { return false; }
void UiServices::DrawPointerProgress(int64_t, int64_t, int64_t) {}

namespace {
UiServices g_headless;
// Not owned: whoever installs services must reset this before destroying them.
UiServices* g_services = nullptr;
}  // namespace

UiServices& Ui() { return g_services ? *g_services : g_headless; }

void SetUiServices(UiServices* services) { g_services = services; }

std::optional<std::vector<int>> UiServices::RunChoiceDialog(const ChoiceDialogRequest&) {
  return std::nullopt;
}

std::optional<WindowPlacement> UiServices::GetWindowPlacement(ProjektInfo*) { return std::nullopt; }
bool UiServices::SetWindowPlacement(ProjektInfo*, const WindowPlacement&) { return false; }
std::optional<uint32_t> UiServices::ChooseColor(uint32_t) { return std::nullopt; }
std::optional<UiFont> UiServices::ChooseFont(const UiFont&, int) { return std::nullopt; }
