#pragma once
// MIDI as the shell reaches it: the controller map is read from the profile
// at start (no file), and the main frame hands over MIDI input. Nothing is
// mapped until the MIDI area installs itself. ui thread.
#include "platform/sys/service.h"

struct Message;

struct DefaultShellMidi;
struct ShellMidi {
  static constexpr const char* kArea = "midi";
  static constexpr const char* kName = "ShellMidi";
  using Default = DefaultShellMidi;
  virtual ~ShellMidi() = default;
  virtual void LoadControllerMap(const char* file) = 0;
  virtual void MidiInData(const Message& m) = 0;
};

struct DefaultShellMidi final : ShellMidi {
  void LoadControllerMap(const char*) override { TESS_DEFAULT_REACHED(); }
  void MidiInData(const Message&) override { TESS_DEFAULT_REACHED(); }
};

inline void LoadControllerMap(const char* file) { Service<ShellMidi>::Get().LoadControllerMap(file); }
inline void MidiInData(const Message& m) { Service<ShellMidi>::Get().MidiInData(m); }
