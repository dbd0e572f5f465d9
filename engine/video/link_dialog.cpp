/*
 * Edits one media link in place: flags, offset and FX are written straight into the fields LinkOf
 * finds, so cancelling does not take them back. The path alone stays in the object until the
 * caller fetches it. Changing the path closes the device, which was opened for the earlier one,
 * and a preview opens it again when needed. OK and Cancel both stop a running preview first.
 */
#include "engine/video/link_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "edit/time_text.h"
#include "engine/video/link.h"
#include "model/project/projekt.h"
#include "model/projfile/aviextract.h"
#include "model/services/views.h"
#include "model/soundfile/avijobs.h"
#include "model/soundfile/avivideo.h"
#include "platform/file/file.h"
#include "view/formats.h"

namespace {

// The check boxes and their bits.
struct Box {
  int control;
  uint32_t bit;
};
constexpr Box kBoxes[] = {
    {AML_PLAYALWAYS, video::kLinkOn}, {AML_RELOAD, video::kLinkReload}, {AML_INFRAME, video::kLinkInFrame},
    {AML_NOSOUND, video::kLinkNoSound}, {AML_TRACK, video::kLinkTrack},  {AML_FRAMES, video::kLinkFrames},
};

uint32_t BitOf(int control) {
  for (const Box& b : kBoxes)
    if (b.control == control) return b.bit;
  // No flag belongs to this control: Checked then gives false and OnCheck does nothing.
  return 0;
}

}  // namespace

AviMidiLinkRules::AviMidiLinkRules(ProjektInfo* projekt, int32_t rate, std::string path)
    : projekt_(projekt), path_(std::move(path)), rateOnly_(std::make_unique<ProjektInfo>()) {
  // Without a project the SMPTE conversions still need a sample rate, so they get this otherwise
  // default ProjektInfo.
  rateOnly_->pi_Rate = rate;
}

AviMidiLinkRules::~AviMidiLinkRules() = default;

uint32_t& AviMidiLinkRules::Flags() const { return *video::LinkOf(projekt_).flags; }

void AviMidiLinkRules::CloseDevice() { video::CloseVideoDevice(projekt_); }

void AviMidiLinkRules::Show() {
  playAlwaysEnabled_ = !path_.empty();
  if (projekt_) projekt_->pi_PlayOptions |= 0x8;
}

std::string AviMidiLinkRules::OffsetText() const {
  return FormatSMPTE(projekt_ ? projekt_ : rateOnly_.get(), *video::LinkOf(projekt_).offset);
}

std::string AviMidiLinkRules::FxText() const {
  char text[64];
  // %g keeps six significant digits, so an FX of 1.2345678 shows as 1.23457.
  std::snprintf(text, sizeof text, "%g", *video::LinkOf(projekt_).fx);
  return text;
}

bool AviMidiLinkRules::Checked(int control) const { return (Flags() & BitOf(control)) != 0; }

void AviMidiLinkRules::OnBrowse() {
  std::string name;
  if (!OpenAviFileDialog(61291, nullptr, name, 61286)) return;
  path_ = FileDialogPath;
  CloseDevice();
  Flags() |= video::kLinkOn;
  playAlwaysEnabled_ = true;
}

void AviMidiLinkRules::OnPathText(const std::string& text) {
  path_ = text;
  playAlwaysEnabled_ = !text.empty();
  // Emptying the path switches the link off, but typing a new one does not switch it on, as
  // OnBrowse does.
  if (text.empty()) Flags() &= ~video::kLinkOn;
  CloseDevice();
}

void AviMidiLinkRules::OnRemoveLink() {
  playAlwaysEnabled_ = false;
  Flags() &= ~video::kLinkOn;
  path_.clear();
  CloseDevice();
}

void AviMidiLinkRules::OnCheck(int control, bool on) {
  const uint32_t bit = BitOf(control);
  // Without a path "Play always" can be cleared but not set.
  if (!bit || (bit == video::kLinkOn && on && !playAlwaysEnabled_)) return;
  if (on)
    Flags() |= bit;
  else
    Flags() &= ~bit;
  // An open device would keep the media it has already loaded.
  if (bit == video::kLinkReload && on) CloseDevice();
}

void AviMidiLinkRules::OnOffsetText(const std::string& text) {
  *video::LinkOf(projekt_).offset = edit::SmpteTextToSamples(projekt_ ? projekt_ : rateOnly_.get(), text);
}

// strtod reads the leading number only: "1.5x" stores 1.5, and text without a number stores 0.
void AviMidiLinkRules::OnFxText(const std::string& text) {
  *video::LinkOf(projekt_).fx = std::strtod(text.c_str(), nullptr);
}

void AviMidiLinkRules::StopPreview() {
  if (!previewing_) return;
  previewing_ = false;
  video::StopVideoAfterPlay(projekt_);
}

void AviMidiLinkRules::OnPreview() {
  if (previewing_) {
    StopPreview();
    return;
  }
  // The preview plays the path the dialog holds, which may not be the
  // link's yet.
  video::Link l = video::LinkOf(projekt_);
  // A device that is already open is reused and keeps its media; OpenVideoDevice leaves setting
  // the open bit to its caller.
  if (!(*l.flags & video::kLinkOpen)) {
    if (video::OpenVideoDevice(path_, projekt_) != 0) return;
    *l.flags |= video::kLinkOpen;
  }
  video::SeekVideo(projekt_, 0);
  video::PlayVideo(projekt_);
  previewing_ = true;
}

void AviMidiLinkRules::OnExtractAudio() { ExtractAudioFromVideo(projekt_, path_); }

void AviMidiLinkRules::OnReplaceAudio() {
  if (projekt_) ReplaceAudioInVideo(projekt_);
}

void AviMidiLinkRules::OnCreateCopy() {
  if (projekt_) ReplaceAudioInVideoCopy(projekt_);
}

void AviMidiLinkRules::OnOK() {
  StopPreview();
  if (projekt_ && video::IsAviFileName(path_)) {
    OpenVideoFile(projekt_, path_);
    RedrawProjekt(projekt_);
  }
}

void AviMidiLinkRules::OnCancel() { StopPreview(); }
