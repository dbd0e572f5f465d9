#pragma once
// The project document: one per open project. It owns the project from the
// moment its window exists until the window has closed, and carries the
// document level of the command chain. The window around it is shell/ui's.
// ui thread.
#include "shell/commands.h"
#include "shell/document.h"

struct ProjektInfo;

class CTev4Doc {
 public:
  explicit CTev4Doc(ProjektInfo* projekt);
  // Releases the project (ReleaseDocumentProjekt) when it still has one.
  ~CTev4Doc();
  CTev4Doc(const CTev4Doc&) = delete;
  CTev4Doc& operator=(const CTev4Doc&) = delete;

  ProjektInfo* Projekt() const { return projekt_; }
  const CommandTable& Commands() const { return commands_; }

  // May the project's window close now? See CanCloseProjekt.
  CloseAnswer CanCloseFrame(void (*minimise)(ProjektInfo*));

 private:
  ProjektInfo* projekt_;
  CommandTable commands_{"document"};
};
