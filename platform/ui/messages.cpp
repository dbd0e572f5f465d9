/*
 * Boxes and questions are packed into a request struct, shown through the installed Ui() services
 * on the UI thread, and their answer is turned into an int. Box answers go through ButtonId, which
 * reads the button set from the style, while the question functions map the UiAnswer themselves. A
 * worker blocks until the UI thread has run the posted work, so it must not hold a lock the UI
 * thread needs to get there.
 */
#include "platform/ui/messages.h"

#include <future>

#include "platform/ui/filled_messages.h"

#include "platform/msg/msg.h"
#include "platform/sys/sys.h"
#include "platform/ui/services.h"
#include "res/strings.h"

namespace {

constexpr const char* kNoMemory = "Katastrophe: Kein Speicher";

// Runs f on the UI thread: directly there, else posted and waited for, so a
// worker never shows a box itself.
template <typename F>
auto OnUiThread(F f) -> decltype(f()) {
  if (IsUiThread()) return f();
  std::promise<decltype(f())> done;
  auto result = done.get_future();
  // The posted lambda refers to f and done on this stack frame; the wait on result below keeps the
  // frame in place until the answer is set.
  PostCall([&] { done.set_value(f()); });
  return result.get();
}

// Gives 0 for Failed alone, which ShowBox relies on to notice that no box appeared. Escape and
// closing become the refusing button of the set: Cancel, Abort or No.
int ButtonId(UiAnswer answer, unsigned style) {
  if (answer == UiAnswer::Failed) return 0;
  const bool button = answer == UiAnswer::Button1 || answer == UiAnswer::Button2 ||
                      answer == UiAnswer::Button3;
  // Escape and Closed also land on index 2, so the cases below test button before trusting it.
  const int index = answer == UiAnswer::Button1 ? 0 : answer == UiAnswer::Button2 ? 1 : 2;
  // The mask drops the icon bits: MB_YESNO | MB_ICONSTOP is 0x14, and 0x14 & 0xF leaves 4,
  // MB_YESNO.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return button && index == 0 ? IDOK : IDCANCEL;
    case MB_ABORTRETRYIGNORE: {
      static const int ids[] = {IDABORT, IDRETRY, IDIGNORE};
      return button ? ids[index] : IDABORT;
    }
    case MB_YESNOCANCEL: {
      static const int ids[] = {IDYES, IDNO, IDCANCEL};
      return button ? ids[index] : IDCANCEL;
    }
    case MB_YESNO:
      return button && index == 0 ? IDYES : IDNO;
    case MB_RETRYCANCEL:
      return button && index == 0 ? IDRETRY : IDCANCEL;
    default:
      return IDOK;  // an OK box: Escape and closing also acknowledge it
  }
}

int ShowBox(MessageBoxRequest request, const std::string& fallback) {
  return OnUiThread([&] {
    const unsigned style = request.style;
    int id = ButtonId(Ui().ShowMessageBox(request), style);
    // Still on the UI thread here, so the status pane is painted without a second post.
    if (id == 0) Ui().ShowStatusText(0, fallback);
    return id;
  });
}

UiAnswer Ask(QuestionRequest request) {
  return OnUiThread([&] { return Ui().ShowQuestion(request); });
}

}  // namespace

int ShowMessageBoxRequest(MessageBoxRequest request) {
  return ShowBox(std::move(request), kNoMemory);
}

int MessageBoxId(int id, unsigned style) {
  MessageBoxRequest r;
  r.textId = id;
  r.text = std::string(ResText(id));
  r.style = style;
  r.helpContext = id;
  return ShowBox(std::move(r), kNoMemory);
}

int MessageBoxIdWith(int id, std::initializer_list<TextArg> args, unsigned style) {
  MessageBoxRequest r;
  r.textId = id;
  r.text = FillResText(id, args);
  r.style = style;
  r.helpContext = id;
  return ShowBox(std::move(r), kNoMemory);
}

int MessageBoxText(const std::string& text) {
  MessageBoxRequest r;
  r.text = text;
  r.style = MB_OK;
  // The text is its own fallback, so the message itself reaches the status pane when the box
  // fails, not the memory notice.
  return ShowBox(std::move(r), text);
}

int MessageBoxTextHelp(const std::string& text, int helpContext) {
  MessageBoxRequest r;
  r.text = text;
  r.style = MB_OK;
  r.helpContext = helpContext;
  return ShowBox(std::move(r), kNoMemory);
}

std::string FormatInternalError(const std::string& text, const char* file, long line) {
  return "Sorry, Internal Error!\n " + text + "\nFile: " + (file ? file : "") +
         "\nLine: " + std::to_string(line) + "\n";
}

int InternalError(const std::string& text, const char* file, long line) {
  MessageBoxRequest r;
  r.text = FormatInternalError(text, file, line);
  r.style = MB_OK | MB_ICONSTOP;
  // Goes past ShowBox, so a failed box gives 0 and paints nothing into the status pane.
  return OnUiThread([&] { return ButtonId(Ui().ShowMessageBox(r), r.style); });
}

int AskQuestionId(int textId, int firstCaptionId, int secondCaptionId) {
  QuestionRequest q;
  q.textId = textId;
  q.text = ResTextNoArg(textId);
  q.captions = {ResTextNoArg(firstCaptionId), ResTextNoArg(secondCaptionId)};
  // A question that could not be shown also gives 0, the same as the second button.
  return Ask(std::move(q)) == UiAnswer::Button1 ? 1 : 0;
}

int AskQuestion(const std::string& text, int firstCaptionId, int secondCaptionId) {
  QuestionRequest q;
  q.text = text;
  q.captions = {ResTextNoArg(firstCaptionId), ResTextNoArg(secondCaptionId)};
  return Ask(std::move(q)) == UiAnswer::Button1 ? 1 : 0;
}

int AskQuestion3(const std::string& text, int firstCaptionId, int secondCaptionId,
                 int thirdCaptionId) {
  QuestionRequest q;
  q.text = text;
  q.captions = {ResTextNoArg(firstCaptionId), ResTextNoArg(secondCaptionId),
                ResTextNoArg(thirdCaptionId)};
  // Button3 belongs to the third caption although it stands in the middle on screen. Button2,
  // Escape, Closed and Failed share the default, so only a real press gives IDOK or IDIGNORE.
  switch (Ask(std::move(q))) {
    case UiAnswer::Button1:
      return IDOK;
    case UiAnswer::Button3:
      return IDIGNORE;
    default:
      return IDCANCEL;
  }
}
