#pragma once
// The shell's run-time state in one record: the frame's queue window, its
// timer period and the messages held back during a long operation, the
// opening calls the window tests replace, the language file in use, the
// settings snapshot and the tool windows' questions, the move-conflict note
// and the recent files. The names the shell uses stay (references into the
// record). ui thread.
#include <cstdint>
#include <locale.h>
#include <deque>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/projfile/session.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/settings_profile.h"

struct ShellState {
  MsgWindow frameMsgWindow = 0;
  int32_t windDirection = -1;  // the transport's remote wind: none
  int32_t windStep = 0;
  bool (*frameGate)() = nullptr;
  uint32_t framePeriod = kFrameTimerMs;
  std::deque<Message> frameHeld;  // messages that arrived during a long operation
  ProjektInfo* (*openProjektByNameCall)(const std::string&, int, int) = &OpenProjektByName;
  int (*readSessionCall)(const std::string&, int, int) = &ReadSession;
  bool languageLoaded = false;
  Settings settingsSnapshot = {};
  ToolWindowOpenQuery timeDisplayOpen = nullptr;
  ToolWindowOpenQuery transportOpen = nullptr;
  ToolWindowOpenQuery mixerOpen = nullptr;
  int moveConflict = 0;
  std::vector<std::string> recentFiles;
  // The platform's locale names of the language commands, and the locale the
  // user-interface thread was given by them (null: the process's).
  std::string englishLocale = "en_US.UTF-8";
  std::string germanLocale = "de_DE.UTF-8";
  locale_t threadLocale = nullptr;
};
extern ShellState TheShellState;

// Puts every field back as the program starts; a language file still in use
// is given up. Registered with ResetAllState.
void ResetShellState();
