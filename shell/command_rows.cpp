#include "shell/command_rows.h"

#include <set>

#include "platform/sys/service.h"

namespace {

// Work done by design nowhere: items kept for the menus' sake whose handlers
// do nothing (export forms and imports that were never there, CD writing
// with the original files, the outside recording hardware's items).
constexpr const char* kNothing = "";

std::vector<CommandAreaGroup> BuildGroups() {
  return {
      {"main frame and application",
       {
           {32808, 32808, "dialogs"},  // Setup > System...
           {33057, 33057, "dialogs"},  // Help > System Information...
           {33232, 33232, "dialogs"},  // Help > Tip of the day
           {57664, 57664, "dialogs"},  // Help > About
           {290, 290, "playback caps"},  // playback capabilities
           {32975, 32975, "dialogs"},  // memory survey
           {32907, 32907, "new vip dialog"},  // File > New Multitrack Project (VIP)...
           {32903, 32903, "recording"},
       }},
      {"file and edit",
       {
           {33217, 33217, "recording"},  // Record multiple files
           {33289, 33289, "recording"},  // Multi Monitor
           {32993, 32993, "mixer"},      // Delete Volume Handle
           {33273, 33273, "mixer"},      // Delete Panorama Handle
           {33007, 33007, "sync"},       // Synchronization...
           {32971, 32971, "midi"},       // Tools > MIDI Sample Dump...
           {32972, 32972, "video"},      // MIDI/Video Link...
           {33060, 33060, "control"},    // Window > Half Height
           // The automation link's Send and Receive switches: the mixer's word.
           {33355, 33356, "controller map"},
           {33311, 33311, "shortcuts"},  // Edit Keyboard Shortcuts...
           {33268, 33268, kNothing},     // Export Sample > AIFF...
           {33270, 33270, kNothing},     // Export Sample > Import AVI...
       }},
      {"view, range and object",
       {
           {32978, 32979, "cursors"},  // View > Horizontally > Cursor Left, Right
           {32945, 32945, kNothing},   // the snap switch's check mark alone
           {33130, 33130, kNothing},
           {32830, 32830, "name dialogs"},  // Store Range > Other...
           {32842, 32842, "name dialogs"},  // Store Cursor > Other...
       }},
      {"effects, tools and special",
       {
           {33006, 33006, kNothing},  // Convolution...
           {33261, 33261, "info dialogs"},  // Setup > Dithering Options...
           // Special > Punch In / Live Input: nothing records without the recording area.
           {33324, 33324, "recording"},
           {33326, 33326, "recording"},
           {33357, 33357, "recording"},
           {33396, 33396, "recording"},
           {33398, 33399, "recording"},
           {32960, 32960, "track bouncing"},  // Tools > Track Bouncing...
       }},
      {"cd, window and help",
       {
           // Tools > CD: markers, the internal mixdown, tables of contents.
           {33150, 33151, "cd"},
           {33153, 33153, "cd"},
           {33155, 33157, "cd"},
           {33160, 33160, "cd"},
           {33171, 33172, "cd"},
           {33267, 33267, "cd"},
           {33173, 33173, kNothing},  // CD > Make CD (use original files)
           {33149, 33149, kNothing},  // CD > Load Wave in VIP
           {33294, 33294, kNothing},  // CD > Fast File System
           {33287, 33287, kNothing},
           {33015, 33015, kNothing},
           {33018, 33018, kNothing},
           {33020, 33020, kNothing},
           {33039, 33039, kNothing},
           {33292, 33292, kNothing},
           {33312, 33312, "shortcuts"},  // Load Accel
           {33140, 33140, "time display"},  // Window > Time Display
           {32954, 32954, "transport"},     // Window > Playback Control
           {33158, 33158, "transport"},     // Window > Transport Control
           {33275, 33275, "oscillograph"},  // Window > Osci / Correlation
           {33271, 33271, "mixer window"},  // Window > Tessaroven Mixer
           {149, 153, kNothing},
           {157, 157, kNothing},
           // The outside recording hardware's items.
           {33218, 33218, kNothing},
           {33224, 33224, kNothing},
           {33242, 33256, kNothing},
           {33313, 33318, kNothing},
           {33327, 33333, kNothing},
           {33347, 33354, kNothing},
       }},
  };
}

}  // namespace

const std::vector<CommandAreaGroup>& CommandAreaGroups() {
  static const std::vector<CommandAreaGroup> groups = BuildGroups();
  return groups;
}

const char* CommandArea(int id) {
  for (const CommandAreaGroup& g : CommandAreaGroups())
    for (const CommandAreaRow& r : g.rows)
      if (id >= r.first && id <= r.last) return r.area;
  return nullptr;
}

bool CommandAreaReady(int id) {
  const char* area = CommandArea(id);
  if (!area) return true;
  return *area && service::IsInstalled(area);
}

std::vector<std::string> DuplicateCommandRows() {
  std::vector<std::string> twice;
  for (const CommandAreaGroup& g : CommandAreaGroups()) {
    std::set<int> seen;
    for (const CommandAreaRow& r : g.rows)
      for (int id = r.first; id <= r.last; ++id)
        if (!seen.insert(id).second) twice.push_back(std::string(g.name) + ": " + std::to_string(id));
  }
  return twice;
}
