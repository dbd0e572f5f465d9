#pragma once
// MIDI as the shell reaches it: the main frame hands over MIDI input (clock,
// speed and remote codes), and Tools > MIDI Sample Dump runs its dialog.
// Nothing answers until the MIDI area installs itself. ui thread.
#include "platform/sys/service.h"

struct Message;
struct ProjektInfo;

struct DefaultShellMidi;
struct ShellMidi {
  static constexpr const char* kArea = "midi";
  static constexpr const char* kName = "ShellMidi";
  using Default = DefaultShellMidi;
  virtual ~ShellMidi() = default;
  virtual void MidiInData(const Message& m) = 0;
  virtual void RunMidiSampleDumpDialog(ProjektInfo* projekt) = 0;
};

struct DefaultShellMidi final : ShellMidi {
  void MidiInData(const Message&) override { TESS_DEFAULT_REACHED(); }
  void RunMidiSampleDumpDialog(ProjektInfo*) override { TESS_DEFAULT_REACHED(); }
};

inline void MidiInData(const Message& m) { Service<ShellMidi>::Get().MidiInData(m); }
inline void RunMidiSampleDumpDialog(ProjektInfo* p) { Service<ShellMidi>::Get().RunMidiSampleDumpDialog(p); }
