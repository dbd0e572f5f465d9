#pragma once
// Message boxes whose string-table text has placeholders ("%s", "%ld"):
// filled with their arguments by the one filler of the string table.
#include <initializer_list>

#include "platform/ui/messages.h"
#include "res/text.h"

// A box with the string-table text of id filled with args; the id is also the
// help context. As MessageBoxId otherwise.
int MessageBoxIdWith(int id, std::initializer_list<TextArg> args, unsigned style = MB_OK | MB_ICONSTOP);
