#pragma once
// The language of the user-interface thread's messages: English or German,
// changed for this thread alone and only in its message category, so that
// numbers and dates (and every other thread) keep the process's locale.
// ui thread.
#include <string>

class CommandTable;

// The platform's names of the two languages (tests point them at locales the
// machine has, or at none).
std::string& EnglishLocaleName();
std::string& GermanLocaleName();

// The thread's message category becomes the named locale. False, with the
// thread's locale as it was, when the platform does not have it.
bool SetThreadMessagesLocale(const std::string& name);
// The thread follows the process's locale again.
void ResetThreadLocale();

// The English (33239) and German (33240) commands; a locale the platform
// lacks is reported with "Keine englsche Sprache" or "Keine deutsche Sprache".
void FillLocaleCommands(CommandTable& table);
