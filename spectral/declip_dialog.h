#pragma once
// The rules of dialog 1561 "Declipping" without a window: the texts its
// fields show, what each control does to the declipping settings (the
// dialog edits them directly), the level shown as the selection's height,
// the preview, and the ".dcl" setup files. The window (spectral/ui) calls
// these and rewrites its fields when a handler says so. ui thread.
#include <string>

struct ProjektInfo;

namespace spectral {

class DeclipDialog {
 public:
  // Control ids.
  static constexpr int kMinClipped = 323;
  static constexpr int kLevel = 324;
  static constexpr int kAdjust = 325;
  static constexpr int kSteady = 326;
  static constexpr int kLevelFromRange = 173;
  static constexpr int kPreview = 3;
  static constexpr int kLoadSetup = 190;
  static constexpr int kSaveSetup = 191;
  static constexpr int kCreateCopy = 302;

  // Opening forgets the last preview; the Create Copy box starts from the
  // effect's bit.
  explicit DeclipDialog(ProjektInfo* projekt);

  ProjektInfo* Projekt() const { return projekt_; }
  // What the fields show: the counts as "%ld", the level as "%f".
  std::string MinClippedText() const;
  std::string LevelText() const;
  std::string SteadyText() const;
  bool Adjust() const;
  bool createCopy = false;

  // The handlers; those that answer true want every field rewritten.
  // 323, on every change: below 0 or above 30 becomes 2.
  bool MinClippedChanged(const std::string& text);
  // 324, when it loses the focus: below -100 or above 100 dB becomes -0.1;
  // the selection then shows the level as its height.
  bool LevelEdited(const std::string& text);
  // 326, on every change: 0 or less becomes 1 (the field is left to the
  // typing), above 18 becomes 1.
  bool SteadyChanged(const std::string& text);
  // 325.
  void AdjustChanged(bool on);
  // 173: the level of the selection's height; "No range marked!" without a
  // selection (false).
  bool LevelFromRange();
  // 3: the last preview again while the settings are unchanged, else a new one.
  void Preview();
  // 190 and 191: a setup file chosen in the file dialog.
  bool LoadSetup();
  void SaveSetup();
  // OK: the Create Copy box into the effect's bit.
  void Ok();

 private:
  void Changed();
  ProjektInfo* projekt_;
};

// Effects > Declipping...: the dialog over the project; 1 OK, 0 Cancel.
int RunDeclipDialog(ProjektInfo* projekt);

}  // namespace spectral
