#pragma once
// Messages to the user: message boxes by string id or text, the internal-error
// report, and the two- and three-button questions. Called from the UI thread;
// a call from another thread is handed to the UI thread and waits for the
// answer (the UI thread must be pumping messages meanwhile).
#include <string>

#include "platform/ui/services.h"

// Button and icon flags of a message box.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;

// Button ids a box gives back.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A box with the string-table text of id; the id is also the help context.
// Gives the button id, or 0 when no box could be shown (then "Katastrophe:
// Kein Speicher" is painted into status pane 0).
int MessageBoxId(int id, unsigned style);
// An OK box with the text; 0 and the text in status pane 0 when no box shows.
int MessageBoxText(const std::string& text);
// A box as the request gives it (text, style, caption); as MessageBoxId otherwise.
int ShowMessageBoxRequest(MessageBoxRequest request);
int MessageBoxTextHelp(const std::string& text, int helpContext);

// "Sorry, Internal Error!\n <text>\nFile: <file>\nLine: <line>\n" in an OK box
// with the stop icon. file names the program's source area ("PRIM", "INTERN"...).
int InternalError(const std::string& text, const char* file, long line);
std::string FormatInternalError(const std::string& text, const char* file, long line);

// Two-button question with string-table texts; 1 for the first button, 0 for
// the second button, Escape or closing. Every "%1" of the texts is removed.
int AskQuestionId(int textId, int firstCaptionId, int secondCaptionId);
int AskQuestion(const std::string& text, int firstCaptionId, int secondCaptionId);
// Three-button question: 1 for the first caption's button (OK), 2 for the
// second caption's button (Cancel) and for Escape or closing, 5 for the third
// caption's button (Ignore).
int AskQuestion3(const std::string& text, int firstCaptionId, int secondCaptionId,
                 int thirdCaptionId);
