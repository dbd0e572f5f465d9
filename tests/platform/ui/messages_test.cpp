/*
 * Checks that questions and message boxes turn the user's answer into the right return code, and
 * what is left in the status pane when no box can be shown. Tests that need a user queue answers
 * in a ScriptedUi, call a message function, then compare its result and the recorded boxes. The
 * last one asks from a worker thread while the test's own thread pumps messages.
 */
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/msg/msg.h"
#include "platform/sys/sys.h"
#include "res/strings.h"
#include "tests/support/scripted_ui.h"

namespace {

TEST(Messages, QuestionAnswersMapToReturnCodes) {
  ScriptedUi ui;
  const struct {
    UiAnswer answer;
    // The two-button questions return 1 or 0, the three-button one a dialog id, so one answer has
    // two expected values.
    int ask2, ask3;
  } rows[] = {
      {UiAnswer::Button1, 1, IDOK},
      {UiAnswer::Button2, 0, IDCANCEL},
      {UiAnswer::Button3, 0, IDIGNORE},  // only the three-button dialog has it
      {UiAnswer::Escape, 0, IDCANCEL},
      {UiAnswer::Closed, 0, IDCANCEL},
  };
  for (const auto& r : rows) {
    ui.Answer(r.answer);
    EXPECT_EQ(AskQuestionId(61256, 333, 61368), r.ask2);
    ui.Answer(r.answer);
    EXPECT_EQ(AskQuestion("Go on?", 333, 61368), r.ask2);
    ui.Answer(r.answer);
    EXPECT_EQ(AskQuestion3("Go on?", 333, 61368, 61247), r.ask3);
  }
  // The three captions land on OK, Cancel and Ignore in that order.
  const auto& last = ui.shown.back();
  EXPECT_EQ(last.captions, (std::vector<std::string>{"Overwrite", "Cancel", "Continue"}));
}

TEST(Messages, MessageBoxButtonsMapByStyle) {
  ScriptedUi ui;
  // Escape and closing count as the declining button: IDCANCEL where there is one, IDNO for
  // MB_YESNO, and IDOK when OK is the only button.
  const struct {
    unsigned style;
    UiAnswer answer;
    int id;
  } rows[] = {
      {MB_OK, UiAnswer::Button1, IDOK},           {MB_OK, UiAnswer::Escape, IDOK},
      {MB_OKCANCEL, UiAnswer::Button2, IDCANCEL}, {MB_OKCANCEL, UiAnswer::Escape, IDCANCEL},
      {MB_YESNO, UiAnswer::Button1, IDYES},       {MB_YESNO, UiAnswer::Closed, IDNO},
      {MB_YESNOCANCEL, UiAnswer::Button2, IDNO},  {MB_YESNOCANCEL, UiAnswer::Escape, IDCANCEL},
      {MB_RETRYCANCEL, UiAnswer::Button1, IDRETRY},
      {MB_ABORTRETRYIGNORE, UiAnswer::Button3, IDIGNORE},
  };
  for (const auto& r : rows) {
    ui.Answer(r.answer);
    // The icon flag is added to show that it does not disturb the mapping, which depends on the
    // button bits.
    EXPECT_EQ(MessageBoxId(61256, r.style | MB_ICONQUESTION), r.id) << r.style;
  }
  EXPECT_EQ(ui.shown.back().id, 61256);
  EXPECT_EQ(ui.shown.back().helpContext, 61256);  // the id is also the help context
  EXPECT_EQ(ui.shown.back().text, "EMPTY");
}

TEST(Messages, PercentOneIsRemovedFromQuestionTexts) {
  // Both %1 go and nothing else does, so the spaces on either side of the first one remain.
  EXPECT_EQ(RemovePercentOne("Save %1 now?%1"), "Save  now?");
  EXPECT_EQ(RemovePercentOne("100%"), "100%");
}

TEST(Messages, NoBoxFallsBackToStatusPane) {
  ScriptedUi ui;
  ui.Answer(UiAnswer::Failed);
  EXPECT_EQ(MessageBoxText("Disk full"), 0);
  EXPECT_EQ(ui.LastStatus(0), "Disk full");
  ui.Answer(UiAnswer::Failed);
  EXPECT_EQ(MessageBoxId(61256, MB_OK), 0);
  // A box given by id leaves this fixed text in the pane, not its own text as the plain text box
  // above does.
  EXPECT_EQ(ui.LastStatus(0), "Katastrophe: Kein Speicher");
  ui.Answer(UiAnswer::Failed);
  EXPECT_EQ(MessageBoxTextHelp("x", 5), 0);
  EXPECT_EQ(ui.LastStatus(0), "Katastrophe: Kein Speicher");
}

TEST(Messages, InternalErrorReport) {
  ScriptedUi ui;
  InternalError("List error", "INTERN", 42);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "Sorry, Internal Error!\n List error\nFile: INTERN\nLine: 42\n");
  EXPECT_EQ(ui.shown[0].style & MB_ICONMASK, MB_ICONSTOP);
}

TEST(Messages, WorkerThreadQuestionIsAnsweredOnTheUiThread) {
  ResetMessageQueue();
  MarkUiThread();
  ScriptedUi ui;
  ui.Answer(UiAnswer::Button1);
  // -1 is neither of the two possible answers, so it can stand for a question still open.
  std::atomic<int> result{-1};
  std::thread worker([&] { result = AskQuestion("From a worker", 333, 61368); });
  // The UI thread keeps pumping until the worker's question has been shown.
  while (result.load() == -1) {
    // Has to happen before join: the worker stays in AskQuestion until its question is answered on
    // this thread, so joining first would hang.
    PumpMessages();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(result.load(), 1);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "From a worker");
  ResetMessageQueue();
}

}  // namespace
