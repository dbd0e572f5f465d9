#include "shell/commands.h"

#include "shell/command_rows.h"

#include "model/project/undo.h"

void CommandTable::On(int id, CmdHandler handler, CmdUpdate update) {
  OnRange(id, id, std::move(handler), std::move(update));
}

void CommandTable::OnRange(int first, int last, CmdHandler handler, CmdUpdate update) {
  entries_.emplace(first, Entry{last, std::move(handler), std::move(update)});
}

void CommandTable::OnUpdate(int id, CmdUpdate update) {
  entries_.emplace(id, Entry{id, {}, std::move(update)});
}

const CommandTable::Entry* CommandTable::Find(int id, bool wantHandler) const {
  // Entries are few per first id; the first that covers the id and carries
  // what is asked for wins, in the order they were added.
  for (auto it = entries_.begin(); it != entries_.end() && it->first <= id; ++it) {
    const Entry& e = it->second;
    if (id > e.last) continue;
    if (wantHandler ? static_cast<bool>(e.handler) : static_cast<bool>(e.update)) return &e;
  }
  return nullptr;
}

const CmdHandler* CommandTable::FindHandler(int id) const {
  const Entry* e = Find(id, true);
  return e ? &e->handler : nullptr;
}

const CmdUpdate* CommandTable::FindUpdate(int id) const {
  const Entry* e = Find(id, false);
  return e ? &e->update : nullptr;
}

const CommandTable* CommandOwner(const CommandChain& chain, int id) {
  for (const CommandTable* t : chain)
    if (t && t->FindHandler(id)) return t;
  return nullptr;
}

CmdUI QueryCommand(const CommandChain& chain, int id) {
  CmdUI ui(id);
  bool ruled = false;
  for (const CommandTable* t : chain) {
    if (!t) continue;
    if (const CmdUpdate* u = t->FindUpdate(id)) {
      (*u)(ui);
      ruled = true;
      break;
    }
  }
  // No rule anywhere: an item without a handler cannot do anything.
  if (!ruled && !CommandOwner(chain, id)) ui.Enable(false);
  // Whatever the rule says, a command whose work lies with an area that is
  // not there would do nothing: grey it (the check mark stays).
  if (!CommandAreaReady(id)) ui.Enable(false);
  return ui;
}

bool RouteCommand(const CommandChain& chain, int id) {
  if (!QueryCommand(chain, id).Enabled()) return false;
  const CommandTable* owner = CommandOwner(chain, id);
  if (!owner) return false;
  // A VIP's first undo level is filled before a command may edit it.
  MakePendingUndoLevels();
  // Copy: a handler may close the window whose table holds it.
  CmdHandler handler = *owner->FindHandler(id);
  handler(id);
  return true;
}
