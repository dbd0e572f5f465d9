#pragma once
// What the program does with its command line at start. ui thread.
#include <string>
#include <vector>

struct CommandLineAction {
  enum Kind {
    ShowTipOrAbout,  // no argument: the tip of the day or the About box
    Nothing,         // the switch: nothing opened, nothing shown
    OpenFiles,       // every argument is a file to open
  } kind = ShowTipOrAbout;
  std::vector<std::string> files;  // long forms, for OpenFiles
};

// True for the switch that suppresses opening and showing: "-e" followed by
// anything, or exactly "/e" or "/E" (an absolute path such as "/export/a.vip"
// is a file, never the switch).
bool IsNoOpenSwitch(const std::string& argument);

// args are the arguments after the program name.
CommandLineAction InterpretCommandLine(const std::vector<std::string>& args);

// The long form of a path: absolute, with "." and ".." resolved lexically, and
// each existing component spelled as the folder spells it when only its case
// differs. A path that cannot be resolved comes back as given.
std::string GetLongFileName(const std::string& path);
