#pragma once
// The AVI / MIDI Link dialog without a window: one link (a project's, or
// the stand-alone one for a null project) edited in place, control by
// control; the path is the dialog's own until the command that opened it
// takes it back. ui thread.
#include <cstdint>
#include <memory>
#include <string>

struct ProjektInfo;

// Control ids, the dialog's object names.
enum AviMidiLinkControl {
  AML_OFFSET = 101,
  AML_REMOVE = 113,
  AML_PATH = 123,
  AML_BROWSE = 154,
  AML_PLAYALWAYS = 184,
  AML_NOSOUND = 185,
  AML_RELOAD = 187,
  AML_FX = 188,
  AML_PREVIEW = 189,
  AML_INFRAME = 190,
  AML_TRACK = 191,
  AML_EXTRACT = 192,
  AML_REPLACE = 193,
  AML_COPY = 194,
  AML_FRAMES = 195,
};

class AviMidiLinkRules {
 public:
  AviMidiLinkRules(ProjektInfo* projekt, int32_t rate, std::string path);
  ~AviMidiLinkRules();

  // Showing: the boxes from the flags, offset, FX, path; the project plays
  // its selection once.
  void Show();
  ProjektInfo* Projekt() const { return projekt_; }
  const std::string& Path() const { return path_; }
  std::string OffsetText() const;
  std::string FxText() const;
  // The box of a control id (184 ... 195) checked, "Play always" enabled.
  bool Checked(int control) const;
  bool PlayAlwaysEnabled() const { return playAlwaysEnabled_; }
  bool Previewing() const { return previewing_; }

  // "?": the media file chosen (61291, 61286) becomes the linked one.
  void OnBrowse();
  void OnPathText(const std::string& text);
  void OnRemoveLink();
  void OnCheck(int control, bool on);
  void OnOffsetText(const std::string& text);
  void OnFxText(const std::string& text);
  void OnPreview();
  void OnExtractAudio();
  void OnReplaceAudio();
  void OnCreateCopy();
  // OK: a running preview stops; a video path becomes the project's video
  // track. The caller takes Path() back.
  void OnOK();
  // Cancel: a running preview stops.
  void OnCancel();

 private:
  uint32_t& Flags() const;
  void CloseDevice();
  void StopPreview();

  ProjektInfo* projekt_;
  std::string path_;
  bool playAlwaysEnabled_ = false;
  bool previewing_ = false;
  // Carries the rate for the time texts of the stand-alone link.
  std::unique_ptr<ProjektInfo> rateOnly_;
};
