/*
 * Switches the calling thread's message language through POSIX locale objects and connects two
 * commands to it. The handle in use is kept in TheShellState.threadLocale, which
 * SetThreadMessagesLocale replaces and ResetThreadLocale frees.
 */
#include "shell/thread_locale.h"

#include <clocale>
#include <locale.h>

#include "platform/ui/messages.h"
#include "shell/commands.h"
#include "shell/state.h"

std::string& EnglishLocaleName() { return TheShellState.englishLocale; }
std::string& GermanLocaleName() { return TheShellState.germanLocale; }

bool SetThreadMessagesLocale(const std::string& name) {
  // Based on what the thread uses now, so only the messages change.
  locale_t current = uselocale(static_cast<locale_t>(nullptr));
  // newlocale may modify or free its base, so it gets a copy and the locale in use stays untouched
  // if the name is unknown.
  locale_t base = duplocale(current);
  if (base == static_cast<locale_t>(nullptr)) return false;
  locale_t next = newlocale(LC_MESSAGES_MASK, name.c_str(), base);
  if (next == static_cast<locale_t>(nullptr)) {
    freelocale(base);  // newlocale keeps base only when it succeeds
    return false;
  }
  uselocale(next);
  // Freed only after uselocale(next), since a locale must not be freed while the thread still uses
  // it.
  if (TheShellState.threadLocale) freelocale(TheShellState.threadLocale);
  TheShellState.threadLocale = next;
  return true;
}

void ResetThreadLocale() {
  if (!TheShellState.threadLocale) return;
  uselocale(LC_GLOBAL_LOCALE);
  freelocale(TheShellState.threadLocale);
  TheShellState.threadLocale = nullptr;
}

void FillLocaleCommands(CommandTable& t) {
  t.On(33239, [](int) {
    if (!SetThreadMessagesLocale(EnglishLocaleName())) MessageBoxText("Keine englsche Sprache");
  });
  t.On(33240, [](int) {
    if (!SetThreadMessagesLocale(GermanLocaleName())) MessageBoxText("Keine deutsche Sprache");
  });
}
