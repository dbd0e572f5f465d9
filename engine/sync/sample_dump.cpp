/*
 * Backs the sample dump dialog: the constructor takes a snapshot of the MIDI device names, and the
 * accessors read and write the shared settings and sync state directly. Choices therefore outlive
 * the dialog object.
 */
#include "engine/sync/sample_dump.h"

#include "engine/sync/state.h"
#include "engine/sync/sync_dialog.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "platform/midi/midi.h"
#include "view/redraw.h"

// A null project gives false without reaching CheckPhysicalProjekt.
bool CheckSampleDumpProjekt(ProjektInfo* p) { return p && CheckPhysicalProjekt(p); }

SampleDumpRules::SampleDumpRules(ProjektInfo* /*projekt*/) {
  // Names are added in device order, so a list index equals the device number.
  for (int i = 0; i < midiInGetNumDevs(); ++i) inputs_.push_back(MidiInDeviceName(i));
  for (int i = 0; i < midiOutGetNumDevs(); ++i) outputs_.push_back(MidiOutDeviceName(i));
}

int SampleDumpRules::InputDevice() const { return TheSettings.MidiInDevice & 0xFFFF; }
int SampleDumpRules::OutputDevice() const { return TheSettings.MidiOutDevice & 0xFFFF; }
// Only the low 16 bits are kept: an index of -1 is stored and read back as 65535.
void SampleDumpRules::OnInputDevice(int index) { TheSettings.MidiInDevice = index & 0xFFFF; }
void SampleDumpRules::OnOutputDevice(int index) { TheSettings.MidiOutDevice = index & 0xFFFF; }
int32_t SampleDumpRules::Channel() const { return TheSyncState.dumpChannel; }
int32_t SampleDumpRules::Key() const { return TheSyncState.dumpKey; }
void SampleDumpRules::OnChannel(const std::string& text) { TheSyncState.dumpChannel = ParseLeadingInt(text); }
void SampleDumpRules::OnKey(const std::string& text) { TheSyncState.dumpKey = ParseLeadingInt(text); }
