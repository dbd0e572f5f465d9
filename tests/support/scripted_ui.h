#pragma once
// Services for tests: record every message and question, answer as the test
// chose, never block. An unscripted question is answered with Escape.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/services.h"

class ScriptedUi : public UiServices {
 public:
  struct Shown {
    enum Kind { Box, Question, Status } kind = Box;
    int id = 0;             // string id, 0 for a text given directly
    std::string text;
    unsigned style = 0;
    int helpContext = 0;
    std::vector<std::string> captions;
    int pane = -1;
    std::string caption;    // a box's title (empty: the program's name)
  };

  ScriptedUi();   // installs itself
  ~ScriptedUi() override;  // installs the headless default again

  // Answers for the next boxes and questions, in order.
  void Answer(UiAnswer a) { answers_.push_back(a); }
  void AnswerKeys(std::vector<int> keysDown) { keysDown_ = std::move(keysDown); }
  void AnswerFile(std::optional<FileDialogResult> r) { files_.push_back(std::move(r)); }
  void AnswerDirectory(std::optional<std::string> d) { dirs_.push_back(std::move(d)); }
  // The members a choice dialog gives back (nothing: Cancel); unscripted
  // dialogs are cancelled.
  void AnswerChoice(std::optional<std::vector<int>> members) {
    choices_.push_back(std::move(members));
  }
  std::optional<std::vector<int>> RunChoiceDialog(const ChoiceDialogRequest& request) override;
  std::vector<ChoiceDialogRequest> choiceRequests;

  // The colour the next colour dialog gives (nothing: Cancel); unscripted
  // dialogs are cancelled. The colours it was opened with, in order.
  void AnswerColor(std::optional<uint32_t> colour) { colours_.push_back(colour); }
  std::optional<uint32_t> ChooseColor(uint32_t initial) override;
  std::vector<uint32_t> colourRequests;

  // The font the next font dialog gives (nothing: Cancel); unscripted
  // dialogs are cancelled. The fonts it was opened with, in order.
  void AnswerFont(std::optional<UiFont> font) { fonts_.push_back(std::move(font)); }
  std::optional<UiFont> ChooseFont(const UiFont& initial, int maxPoints) override;
  std::vector<UiFont> fontRequests;

  UiAnswer ShowMessageBox(const MessageBoxRequest& request) override;
  UiAnswer ShowQuestion(const QuestionRequest& request) override;
  void ShowStatusText(int pane, const std::string& text) override;
  bool IsKeyDown(int virtualKey) override;
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseDirectory(const std::string& title,
                                             const std::string& initialPath) override;

  // Window placements by project (null: the main frame). A window whose
  // placement is set here exists; setting one records it.
  std::map<ProjektInfo*, WindowPlacement> placements;
  std::optional<WindowPlacement> GetWindowPlacement(ProjektInfo* projekt) override;
  bool SetWindowPlacement(ProjektInfo* projekt, const WindowPlacement& placement) override;

  // Projects whose window was asked to close; the scripted windows refuse.
  std::vector<ProjektInfo*> closeRequests;
  bool CloseProjektWindow(ProjektInfo* projekt) override;

  // Pointer moves asked for (client points); granted only when the test says so.
  bool grantPointerMoves = false;
  std::vector<std::pair<int32_t, int32_t>> pointerMoves;
  bool MovePointer(ProjektInfo*, int32_t x, int32_t y) override {
    pointerMoves.emplace_back(x, y);
    return grantPointerMoves;
  }

  std::vector<Shown> shown;
  std::vector<FileDialogRequest> fileRequests;
  // Message ids of boxes and questions, in order (0 for direct texts).
  std::vector<int> Ids() const;
  // Boxes whose text holds the fragment.
  int CountText(const std::string& fragment) const;
  std::string LastStatus(int pane) const;

 private:
  UiAnswer Next(UiAnswer fallback);
  std::deque<UiAnswer> answers_;
  std::vector<int> keysDown_;
  std::deque<std::optional<FileDialogResult>> files_;
  std::deque<std::optional<std::string>> dirs_;
  std::deque<std::optional<std::vector<int>>> choices_;
  std::deque<std::optional<uint32_t>> colours_;
  std::deque<std::optional<UiFont>> fonts_;
};
