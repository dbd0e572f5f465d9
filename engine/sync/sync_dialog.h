#pragma once
// The "Synchronization" dialog's rules without a window: which MIDI ports
// carry clock and time code in and out, at which tempo, frame rate and
// offset, and the chase lock. Showing it closes every sync port; OK opens
// the one chosen and hands the device library its parameters. The window
// (engine/ui) shows the fields and calls these. ui thread.
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

// The check boxes (control ids are the window's).
enum SyncCheck { kSyncCheckClockIn, kSyncCheckClockOut, kSyncCheckSmpteIn, kSyncCheckMtcOut, kSyncCheckChase,
                 kSyncCheckMediaIn, kSyncCheckHardwarePitch, kSyncChecks };

// The leading integer of a field: blanks, an optional sign, digits; 0 without digits.
int32_t ParseLeadingInt(const std::string& text);

class SyncDialogRules {
 public:
  // Closes the ports, fills the device lists and selects the stored
  // devices, the frame-rate button and the boxes.
  explicit SyncDialogRules(ProjektInfo* projekt);

  // What the window shows after each paint (the zero substitutions made
  // and stored first).
  struct Fields {
    std::string offsetMs, smpte, bpmIn, bpmOut, fx, preRoll, velocity;
  };
  Fields Paint();

  // Typing: the tempi and the pre-roll at every change; the offset, the
  // time code and FX when their field is left (each gives the text the other
  // field, or the field itself, shows then).
  void OnInputTempo(const std::string& text);
  void OnOutputTempo(const std::string& text);
  void OnPreRoll(const std::string& text);
  std::string OnOffsetMsLeft(const std::string& text);   // gives the "SMPTE:" text
  std::string OnSmpteLeft(const std::string& text);      // gives the "Millisec.:" text
  std::string OnFxLeft(const std::string& text);         // gives the field's text

  // A click on a box: the four "Active" boxes of the ports exclude each other.
  void OnCheck(int box, bool on);
  void OnFrameRate(int index) { frameRate_ = index; }
  void OnVelocityText(const std::string& text) { velocityText_ = text; }
  void OnDevice(int list, int index);

  // OK: false when the velocity is refused (the message shown, nothing
  // applied, the dialog stays).
  bool OnOK();

  bool Checked(int box) const { return checks_[box]; }
  int FrameRate() const { return frameRate_; }
  // The lists: 0 clock in, 1 clock out, 2 time code in, 3 time code out, 4 media in.
  const std::vector<std::string>& Inputs() const { return inputs_; }
  const std::vector<std::string>& Outputs() const { return outputs_; }
  int Device(int list) const { return devices_[list]; }

 private:
  ProjektInfo* projekt_;
  bool checks_[kSyncChecks] = {};
  int frameRate_ = 1;
  std::string velocityText_;
  std::vector<std::string> inputs_, outputs_;
  int devices_[5] = {};
};

// File > Preferences > Synchronization of a project document: the dialog's
// window when the windows are there (engine/ui installs it).
void SetSyncDialogHook(void (*hook)(ProjektInfo*));
void RunSyncDialogRules(ProjektInfo* projekt);
