#pragma once
// The Setup menu of a project window: the precision the VIPs are rendered
// in, and the dithering options. ui thread.
class CommandTable;

void FillSetupCommands(CommandTable& table);
