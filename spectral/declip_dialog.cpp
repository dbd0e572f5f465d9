/*
 * Turns the text and clicks of the declipping dialog into edits of the live settings record that
 * the engine reads on its next pass. Each handler parses its text, replaces out-of-range values
 * with a default and answers whether the fields must be rewritten. Every edit also clears the
 * shared preview flag, so the next preview is computed again instead of replayed. The level
 * travels both ways: an edited level becomes the height of the selection, and the height of a
 * selection can become the level.
 */
#include "spectral/declip_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

#include "effects/effect_types.h"
#include "effects/preview.h"
#include "model/base/prim.h"
#include "model/project/objects.h"
#include "model/project/projekt.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "res/text.h"
#include "spectral/declip.h"
#include "spectral/declip_setup.h"
#include "spectral/services/dialogs.h"

namespace spectral {

namespace {

constexpr int kSetupTitle = 203;  // "Name for Effect Setup File..."
constexpr const char* kSetupFilter = "(*.dcl)|*.dcl|(*.*)|*.*||";

DeclipSettings& Settings() { return TheDeclipState.settings; }

// A whole number as the fields are read: leading blanks, a sign, digits up to
// the first other character; 0 without digits. Held far beyond any range
// checked, so that a long row of digits stays out of range.
int64_t ParseLong(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  // The cap is applied after each digit, so v * 10 + 9 stays near 1.1e13 and cannot overflow
  // however long the text is.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{1} << 40);
  return negative ? -v : v;
}

double ParseDouble(const std::string& text) { return ScanProfileDouble(text).value_or(0.0); }

// The full scale of the first track, on the selection's scale.
double FirstFullScale(ProjektInfo* p) {
  // The fallback also keeps the result above 0, which LevelFromRange needs because it divides by
  // it.
  const SampleInfo* t = p ? GetTrack(p, 0) : nullptr;
  return t && t->si_Max > 0 ? t->si_Max : 32767.0;
}

// Returns a copy: the file dialog may change its own string, and the stored directory follows only
// after a file was chosen.
std::string SetupDirectory() {
  std::string& dir = TheDeclipState.setupDirectory;
  if (dir.empty()) {
    dir = DataDirectory();
    // The dialog starts where the files are kept, even before the first one.
    EnsureDirectory(dir);
  }
  return dir;
}

}  // namespace

DeclipDialog::DeclipDialog(ProjektInfo* projekt) : projekt_(projekt) {
  TheDeclipState.previewValid = 0;
  createCopy = GetCreateCopyBit(FX_DECLIP);
}

std::string DeclipDialog::MinClippedText() const { return FormatProfileLong(Settings().minClipped); }
std::string DeclipDialog::LevelText() const { return FormatProfileDouble(Settings().levelDB); }
std::string DeclipDialog::SteadyText() const { return FormatProfileLong(Settings().steady); }
bool DeclipDialog::Adjust() const { return (Settings().flags & kDeclipAdjustLevel) != 0; }

void DeclipDialog::Changed() { TheDeclipState.previewValid = 0; }

bool DeclipDialog::MinClippedChanged(const std::string& text) {
  Changed();
  const int64_t v = ParseLong(text);
  // 0 and 1 are accepted but act like 2, since the scan first compares its count with the minimum
  // at the second sample of a run.
  if (v < 0 || v > 30) {
    Settings().minClipped = 2;
    return true;
  }
  Settings().minClipped = static_cast<int32_t>(v);
  return false;
}

bool DeclipDialog::LevelEdited(const std::string& text) {
  Changed();
  const double level = ParseDouble(text);
  // Written as a negated range test so that a NaN, which fails both comparisons, is replaced too.
  const bool held = !(level >= -100.0 && level <= 100.0);
  Settings().levelDB = held ? -0.1f : static_cast<float>(level);
  if (projekt_ && GetTrack(projekt_, 0)) {
    // The level as the selection's height, whole values below it; above
    // full scale the height stops at full scale.
    const double full = FirstFullScale(projekt_);
    // At -6 dB and a full scale of 32767: 10^(-0.3) * 32767 = 16422.4, so the selection spans
    // -16422 to 16422.
    const double v = std::floor(std::min(std::pow(10.0, Settings().levelDB * 0.05) * full, full));
    // Working on a copy keeps the left and right edges; only the height changes.
    RangeInfo r = projekt_->pi_RangeInfo;
    r.ri_Upper = static_cast<int32_t>(v);
    r.ri_Lower = -static_cast<int32_t>(v);
    SetRangeInfo(projekt_, &projekt_->pi_RangeInfo, &r, 1);
  }
  return held;
}

bool DeclipDialog::SteadyChanged(const std::string& text) {
  Changed();
  const int64_t v = ParseLong(text);
  // An emptied field parses as 0; answering false keeps the 1 from being written into it while the
  // user is still typing.
  if (v <= 0) {
    Settings().steady = 1;
    return false;
  }
  // The steady buffer is indexed up to steady itself, so 18 is the last value that fits its 19
  // entries.
  if (v > kSteadyBufferSize - 1) {
    Settings().steady = 1;
    return true;
  }
  Settings().steady = static_cast<int32_t>(v);
  return false;
}

void DeclipDialog::AdjustChanged(bool on) {
  Changed();
  if (on) Settings().flags |= kDeclipAdjustLevel;
  else Settings().flags &= ~kDeclipAdjustLevel;
}

bool DeclipDialog::LevelFromRange() {
  if (!projekt_ || projekt_->pi_RangeInfo.ri_Left == projekt_->pi_RangeInfo.ri_Right) {
    MsgNoRangeMarked();
    return false;
  }
  Changed();
  const RangeInfo& r = projekt_->pi_RangeInfo;
  // The larger side counts: with 16384 above and -8000 below at full scale 32767, the level is 20
  // * log10(16384 / 32767), about -6.02 dB.
  const double height = std::max(std::fabs(static_cast<double>(r.ri_Upper)), std::fabs(static_cast<double>(r.ri_Lower)));
  // A flat selection would give minus infinity: the lowest level the field takes.
  const double level = height > 0.0 ? 20.0 * std::log10(height / FirstFullScale(projekt_)) : -100.0;
  Settings().levelDB = static_cast<float>(std::clamp(level, -100.0, 100.0));
  return true;
}

void DeclipDialog::Preview() {
  if (TheDeclipState.previewValid) ReplayPreview(FX_DECLIP);
  else PreviewEffect(projekt_, FX_DECLIP, nullptr);
  TheDeclipState.previewValid = 1;
}

bool DeclipDialog::LoadSetup() {
  std::string dir = SetupDirectory();
  std::string name = "*.dcl";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return false;
  TheDeclipState.setupDirectory = dir;
  // Replaces all settings at once without passing through the handlers' range checks; the engine
  // clamps steady again before using it.
  Settings() = LoadDeclipSetup(FileDialogPath);
  Changed();
  return true;
}

void DeclipDialog::SaveSetup() {
  std::string dir = SetupDirectory();
  std::string name = "*.dcl";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return;
  TheDeclipState.setupDirectory = dir;
  std::string path = FileDialogPath;
  SetExtension(path, "dcl", true);
  if (!SaveDeclipSetup(path, Settings())) MessageBoxText(FillResText(61223, {path}));
}

void DeclipDialog::Ok() { SetCreateCopyBit(FX_DECLIP, createCopy); }

int RunDeclipDialog(ProjektInfo* projekt) {
  DeclipDialog rules(projekt);
  // Cancel does not restore the settings, which the handlers have already changed in place; only
  // the Create Copy choice waits for Ok.
  if (!Service<SpectralDialogs>::Get().RunDeclipDialog(rules)) return 0;
  rules.Ok();
  return 1;
}

}  // namespace spectral
