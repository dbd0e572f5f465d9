#pragma once
// The CD commands of a project window, filled into its document's table. ui
// thread.
class CommandTable;
struct ProjektInfo;

namespace cd {
void FillCdCommands(ProjektInfo* projekt, CommandTable& table);
}  // namespace cd
