#pragma once
// Command routing: every menu item, key and tool-bar button carries a numeric
// command id that travels along a chain of command targets (the active
// project window's view, its document, the child frame, the main frame, the
// application object). Each target has its own table of id -> handler and
// update rule; the first target with a handler takes the command. Before a
// command runs, its update rule is asked, and a disabled command never runs,
// whether it came from a menu, a key or a button. ui thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

// The state an update rule sets for a menu item or button.
class CmdUI {
 public:
  explicit CmdUI(int id) : id_(id) {}
  int Id() const { return id_; }
  void Enable(bool on = true) { enabled_ = on; touched_ = true; }
  // 0 clear, 1 checked.
  void SetCheck(int check) { check_ = check; touched_ = true; }
  bool Enabled() const { return enabled_; }
  // -1 while no rule set a check mark.
  int Check() const { return check_; }
  // True once a rule set anything (a rule that does nothing leaves it false).
  bool Touched() const { return touched_; }

 private:
  int id_;
  bool enabled_ = true;
  int check_ = -1;
  bool touched_ = false;
};

using CmdHandler = std::function<void(int id)>;
using CmdUpdate = std::function<void(CmdUI& ui)>;

class CommandTable {
 public:
  explicit CommandTable(std::string name = {}) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  // A handler (and optionally its update rule) for one id or an id range.
  void On(int id, CmdHandler handler, CmdUpdate update = {});
  void OnRange(int first, int last, CmdHandler handler, CmdUpdate update = {});
  // An update rule alone (the command runs at a later target of the chain).
  void OnUpdate(int id, CmdUpdate update);
  // Accepted and ignored.
  void Ignore(int id) { On(id, [](int) {}); }

  const CmdHandler* FindHandler(int id) const;
  const CmdUpdate* FindUpdate(int id) const;

 private:
  struct Entry {
    int last;
    CmdHandler handler;
    CmdUpdate update;
  };
  const Entry* Find(int id, bool wantHandler) const;
  std::string name_;
  std::multimap<int, Entry> entries_;  // by first id
};

// The targets a command visits, first first. Null entries are skipped.
using CommandChain = std::vector<const CommandTable*>;

// The state of a command: the first target with an update rule for the id
// decides; a command without any update rule is enabled when some target
// handles it and disabled when none does.
CmdUI QueryCommand(const CommandChain& chain, int id);
// Asks the update rule, then runs the first handler. False when the command
// was disabled or no target handles it.
bool RouteCommand(const CommandChain& chain, int id);
// The target that would handle the id (null when none).
const CommandTable* CommandOwner(const CommandChain& chain, int id);
