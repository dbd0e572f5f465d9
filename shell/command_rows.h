#pragma once
// Which area carries out each command whose work lies outside the shell's
// own code. A command whose area has not installed itself is greyed as menu
// item, button and key, whatever its update rule says, until the area is
// there; commands that do nothing by design are greyed for good. The rows are
// grouped by the menus they serve; an id listed twice in one group is a fault
// the start-up check names. ui thread.
#include <string>
#include <vector>

struct CommandAreaRow {
  int first;
  int last;
  // The service area (see platform/sys/service.h) that does the work; empty
  // for a command that does nothing by design.
  const char* area;
};

struct CommandAreaGroup {
  const char* name;
  std::vector<CommandAreaRow> rows;
};

// Every group of rows, in the order they are looked up.
const std::vector<CommandAreaGroup>& CommandAreaGroups();

// The owning area of a command; null when the shell and the areas it links
// carry it out themselves.
const char* CommandArea(int id);
// False while the command's work cannot be done: its area is not installed,
// or it does nothing by design.
bool CommandAreaReady(int id);

// "group: id" for every id that a group lists twice (empty when none).
std::vector<std::string> DuplicateCommandRows();
