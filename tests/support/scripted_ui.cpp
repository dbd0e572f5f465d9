/*
 * Stands in for the program's dialogs and status line: requests are recorded in public lists and
 * answered from queues the test has filled beforehand, so nothing waits for a user. A dialog
 * method notes the request first and then takes the front of its queue, which means that cancelled
 * dialogs are on record too. Boxes, questions and status texts go into one list in the order they
 * came, and the reading helpers filter that list by kind.
 */
#include "tests/support/scripted_ui.h"

#include <algorithm>

ScriptedUi::ScriptedUi() { SetUiServices(this); }
// No earlier service is remembered, so of two nested objects the outer one is no longer installed
// once the inner one goes.
ScriptedUi::~ScriptedUi() { SetUiServices(nullptr); }

// Boxes and questions draw from the same queue, so answers must be scripted in the order in which
// both kinds will appear.
UiAnswer ScriptedUi::Next(UiAnswer fallback) {
  if (answers_.empty()) return fallback;
  UiAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

UiAnswer ScriptedUi::ShowMessageBox(const MessageBoxRequest& r) {
  Shown s;
  s.kind = Shown::Box;
  s.id = r.textId;
  s.text = r.text;
  s.style = r.style;
  s.helpContext = r.helpContext;
  s.caption = r.caption;
  shown.push_back(std::move(s));
  return Next(UiAnswer::Button1);
}

UiAnswer ScriptedUi::ShowQuestion(const QuestionRequest& r) {
  Shown s;
  s.kind = Shown::Question;
  s.id = r.textId;
  s.text = r.text;
  s.captions = r.captions;
  shown.push_back(std::move(s));
  return Next(UiAnswer::Escape);
}

void ScriptedUi::ShowStatusText(int pane, const std::string& text) {
  Shown s;
  s.kind = Shown::Status;
  s.pane = pane;
  s.text = text;
  shown.push_back(std::move(s));
}

bool ScriptedUi::IsKeyDown(int virtualKey) {
  // The keys stay down until AnswerKeys replaces the list; asking does not use them up.
  return std::find(keysDown_.begin(), keysDown_.end(), virtualKey) != keysDown_.end();
}

std::optional<FileDialogResult> ScriptedUi::ChooseFile(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  // An empty queue and a queued nullopt both cancel, but only the latter is used up.
  if (files_.empty()) return std::nullopt;
  auto r = std::move(files_.front());
  files_.pop_front();
  return r;
}

std::optional<std::string> ScriptedUi::ChooseDirectory(const std::string&, const std::string&) {
  if (dirs_.empty()) return std::nullopt;
  auto r = std::move(dirs_.front());
  dirs_.pop_front();
  return r;
}

bool ScriptedUi::CloseProjektWindow(ProjektInfo* projekt) {
  closeRequests.push_back(projekt);
  return false;
}

std::vector<int> ScriptedUi::Ids() const {
  std::vector<int> ids;
  for (const auto& s : shown)
    if (s.kind != Shown::Status) ids.push_back(s.id);
  return ids;
}

int ScriptedUi::CountText(const std::string& fragment) const {
  return static_cast<int>(std::count_if(shown.begin(), shown.end(), [&](const Shown& s) {
    return s.kind != Shown::Status && s.text.find(fragment) != std::string::npos;
  }));
}

std::string ScriptedUi::LastStatus(int pane) const {
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (it->kind == Shown::Status && it->pane == pane) return it->text;
  // An empty result means either that the pane was never written or that its latest text was
  // empty.
  return {};
}

std::optional<std::vector<int>> ScriptedUi::RunChoiceDialog(const ChoiceDialogRequest& request) {
  choiceRequests.push_back(request);
  if (choices_.empty()) return std::nullopt;
  auto r = std::move(choices_.front());
  choices_.pop_front();
  return r;
}

std::optional<uint32_t> ScriptedUi::ChooseColor(uint32_t initial) {
  colourRequests.push_back(initial);
  if (colours_.empty()) return std::nullopt;
  const std::optional<uint32_t> c = colours_.front();
  colours_.pop_front();
  return c;
}

std::optional<UiFont> ScriptedUi::ChooseFont(const UiFont& initial, int) {
  fontRequests.push_back(initial);
  if (fonts_.empty()) return std::nullopt;
  std::optional<UiFont> f = std::move(fonts_.front());
  fonts_.pop_front();
  return f;
}

std::optional<WindowPlacement> ScriptedUi::GetWindowPlacement(ProjektInfo* projekt) {
  auto it = placements.find(projekt);
  if (it == placements.end()) return std::nullopt;
  return it->second;
}

bool ScriptedUi::SetWindowPlacement(ProjektInfo* projekt, const WindowPlacement& placement) {
  placements[projekt] = placement;
  return true;
}
