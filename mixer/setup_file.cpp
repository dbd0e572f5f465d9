/*
 * Turns the mixer's state into INI keys and back. Saving reads the target file's present text,
 * merges in the entries gathered from the master and the project's tracks, and writes the result
 * through a temporary replacement. Loading parses the text, then sets the master and after it each
 * track, recomputing what the equalizer, dynamics and echo derive from their settings. Both
 * directions work on CurrentMixMaster, MixerProjekt() and, when a window is open, TheMixerDlg. Raw
 * settings must be in a record before its Calc or Setup call, since those calls work from them.
 */
#include "mixer/setup_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "effects/eq.h"
#include "mixer/console.h"
#include "mixer/fader_law.h"
#include "mixer/strips.h"
#include "model/base/prim.h"
#include "model/project/projekt.h"
#include "model/store/sample.h"
#include "platform/file/file.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/filled_messages.h"

namespace {

constexpr int kSetupTitle = 203;
constexpr const char* kSetupFilter = "(*.mix)|*.mix|(*.*)|*.*||";
constexpr int kMsgSetupMissing = 62600;
constexpr int kMsgSetupNotText = 62601;
constexpr int kMsgSetupNotWritten = 62602;

// Nullopt stands for a key that is not there, so the readers below can tell it from one that is
// present with an empty value.
std::optional<std::string> Get(const MixSetupValues& ini, std::string_view section, std::string_view key) {
  auto it = ini.find(IniFile::LookupName(section, key));
  if (it == ini.end()) return std::nullopt;
  return it->second;
}

// A missing key and a value that does not scan both give def. The clamp comes last, so a stored
// Typ of 9 is read as 6.
int32_t ReadInt(const MixSetupValues& ini, std::string_view section, std::string_view key, int32_t def, int32_t lo,
                int32_t hi) {
  const auto v = Get(ini, section, key);
  const int32_t value = v ? ScanProfileLong(*v).value_or(def) : def;
  return std::clamp(value, lo, hi);
}

// Flags are bits, so no range is applied. A word with bit 31 set is stored as a negative number,
// and the cast back to unsigned gives the same bits again.
uint32_t ReadWord(const MixSetupValues& ini, std::string_view section, std::string_view key) {
  const auto v = Get(ini, section, key);
  return static_cast<uint32_t>(v ? ScanProfileLong(*v).value_or(0) : 0);
}

// At most the first 99 characters are scanned. As in ReadInt, def replaces a missing or unreadable
// value before the range is applied.
float ReadFloat(const MixSetupValues& ini, std::string_view section, std::string_view key, double def, double lo,
                double hi) {
  const auto v = Get(ini, section, key);
  const double value = v ? ScanProfileDouble(v->substr(0, 99)).value_or(def) : def;
  return static_cast<float>(std::clamp(value, lo, hi));
}

void SetInt(MixSetupEntries& ini, std::string_view section, std::string_view key, int32_t v) {
  ini.push_back({std::string(section), std::string(key), FormatProfileLong(v)});
}
// An infinity or NaN is stored as 0, which the next load holds to the key's range: a Q of 0 comes
// back as 0.1.
void SetFloat(MixSetupEntries& ini, std::string_view section, std::string_view key, double v) {
  ini.push_back({std::string(section), std::string(key), FormatProfileDouble(std::isfinite(v) ? v : 0.0)});
}

// A record's setting as the whole knob or fader value it stands for.
int32_t Round(double v) { return SaturateToInt(std::lround(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0)); }

std::string Numbered(const char* name, int n) { return name + std::to_string(n); }

// A master control reported as if the user had set it: the open window's,
// else a console of the moment's, so the records follow the same way.
void ReportMaster(int id, int32_t value) {
  if (TheMixerDlg) {
    SetValue(TheMixerDlg->Control(id), value);
    return;
  }
  MixerConsole scratch;
  scratch.OnControl(id, value, -1, 0);
}

// The open window's control wins over the record; the record answers when there is no window or it
// lacks that control. The default case stands for the AUX 2 return, so pass just the five ids that
// StoreMixSetupEntries uses.
int32_t MasterValue(int id) {
  if (TheMixerDlg)
    if (MixerControl* c = TheMixerDlg->Control(id)) return c->m_Value;
  const MixMaster& mm = *CurrentMixMaster;
  switch (id) {
    case kIdMasterFaderL: return Round(mm.mm_FaderL);
    case kIdMasterFaderR: return Round(mm.mm_FaderR);
    case kIdWidth: return mm.mm_Width;
    case kIdAux1Return: return PercentKnobOf(mm.mm_Aux1Return);
    default: return PercentKnobOf(mm.mm_Aux2Return);
  }
}

// A text saved as UTF-16 with its byte order mark (as some editors save
// "Unicode" text) as UTF-8 with a mark; nothing when it is not such a text.
std::optional<std::string> FromUtf16(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
  const bool little = b0 == 0xFF && b1 == 0xFE;
  if (!little && !(b0 == 0xFE && b1 == 0xFF)) return std::nullopt;
  // The single NUL makes ReadMixSetupText refuse the file in its search for NUL bytes; nullopt
  // would mean that the text is not UTF-16 and is to be kept as it is.
  if (bytes.size() % 2 != 0) return std::string(1, '\0');  // cut short: not text
  // Joins two bytes in the order the mark gave: 41 00 in a little-endian text and 00 41 in a
  // big-endian one are both 0x41.
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return little ? static_cast<uint32_t>(a | b << 8) : static_cast<uint32_t>(b | a << 8);
  };
  std::string out = "\xEF\xBB\xBF";
  out.reserve(bytes.size() / 2 + 3);
  for (size_t i = 2; i < bytes.size(); i += 2) {
    uint32_t c = unit(i);
    // A high surrogate counts as half of a pair only if a whole low one follows, hence the i + 3
    // bound. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i passes over
    // the low half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so the replacement character takes its
      // place.
      c = 0xFFFD;
    }
    // One to four UTF-8 bytes by size, six bits in each byte after the first: 0xE9 becomes C3 A9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Fills in the bands' settings and nothing else; the caller must follow with CalcMasterEQ or
// CalcStripEQ. Missing keys give a flat band at 100, 1000 or 10000 Hz instead of leaving the old
// one.
void ReadMixEQ(const MixSetupValues& ini, std::string_view section, EQBand eq[3]) {
  static const char* const kFreqs[3] = {"100", "1000", "10000"};
  for (int b = 0; b < 3; b++) {
    const std::string n = std::to_string(b + 1);
    eq[b].eqb_Freq = ReadFloat(ini, section, "Freq_" + n, std::atof(kFreqs[b]), 10, 26000);
    eq[b].eqb_Q = ReadFloat(ini, section, "Q_" + n, 1.0, 0.1, 10);
    eq[b].eqb_Level = ReadFloat(ini, section, "Level_" + n, 0.0, -30, 30);
  }
}

void WriteMixEQ(MixSetupEntries& ini, std::string_view section, const EQBand eq[3]) {
  for (int b = 0; b < 3; b++) {
    const std::string n = std::to_string(b + 1);
    SetFloat(ini, section, "Freq_" + n, eq[b].eqb_Freq);
    SetFloat(ini, section, "Q_" + n, eq[b].eqb_Q);
    SetFloat(ini, section, "Level_" + n, eq[b].eqb_Level);
  }
}

// Sets the parameters alone, so the caller has to run SetupDynamics afterwards. A missing section
// resets the record to these defaults.
void ReadMixDynamics(const MixSetupValues& ini, std::string_view section, DynamicsRecord* d) {
  d->dyn_Attack = ReadFloat(ini, section, "Attack", 50, 0, 500);
  d->dyn_Release = ReadFloat(ini, section, "Release", 150, 0, 2000);
  d->dyn_Thres = ReadFloat(ini, section, "Thres", -10, -60, 0);
  d->dyn_Ratio = ReadFloat(ini, section, "Ratio", 1.0, 1, 19);
  d->dyn_Gate = ReadFloat(ini, section, "Gate", -100.0, -100, 0);
  d->dyn_Distortion = ReadInt(ini, section, "Distortion", 0, -100, 100);
  d->dyn_DistDB = ReadInt(ini, section, "DistDB", -20, -100, 0);
  d->dyn_Typ = ReadInt(ini, section, "Typ", 1, 1, 6);
}

void WriteMixDynamics(MixSetupEntries& ini, std::string_view section, const DynamicsRecord& d) {
  SetFloat(ini, section, "Attack", d.dyn_Attack);
  SetFloat(ini, section, "Release", d.dyn_Release);
  SetFloat(ini, section, "Thres", d.dyn_Thres);
  SetFloat(ini, section, "Ratio", d.dyn_Ratio);
  SetFloat(ini, section, "Gate", d.dyn_Gate);
  SetInt(ini, section, "Distortion", d.dyn_Distortion);
  SetInt(ini, section, "DistDB", d.dyn_DistDB);
  SetInt(ini, section, "Typ", d.dyn_Typ);
}

void ReadMixEcho(const MixSetupValues& ini, std::string_view section, EchoRecord* e) {
  e->echo_Delay = ReadInt(ini, section, "Delay", 250, 0, 10000);
  e->echo_Decay = ReadInt(ini, section, "Decay", 0, 0, 32768);
  e->echo_Mode = ReadInt(ini, section, "Feedback", 1, 0, 3);
  // 16384 stands for a decay of 1.0, so 8192 passes 0.5 and the upper limit of 32768 passes 2.0.
  SetEchoDelay(e, e->echo_Decay / 16384.0);
}

void WriteMixEcho(MixSetupEntries& ini, std::string_view section, const EchoRecord& e) {
  SetInt(ini, section, "Delay", e.echo_Delay);
  SetInt(ini, section, "Decay", e.echo_Decay);
  SetInt(ini, section, "Feedback", e.echo_Mode);
}

void StoreMixSetup(IniFile& file) {
  MixSetupEntries ini;
  // Room to avoid regrowth, not a limit: the master takes 23 entries and each track 25, so this
  // holds about 1600 tracks.
  ini.reserve(32 + 40 * 1000);
  StoreMixSetupEntries(ini);
  file.SetAll(ini);
}

void StoreMixSetupEntries(MixSetupEntries& ini) {
  SetInt(ini, "MIXER", "MASTER_VOL_L", MasterValue(kIdMasterFaderL));
  SetInt(ini, "MIXER", "MASTER_VOL_R", MasterValue(kIdMasterFaderR));
  SetInt(ini, "MIXER", "MASTER_PAN", MasterValue(kIdWidth));
  SetInt(ini, "MIXER", "AUX1_SEND", MasterValue(kIdAux1Return));
  SetInt(ini, "MIXER", "AUX2_SEND", MasterValue(kIdAux2Return));
  const MixMaster& mm = *CurrentMixMaster;
  SetInt(ini, "MIXER", "MASTER_FLAGS", static_cast<int32_t>(mm.mm_Flags));
  WriteMixEQ(ini, "MASTER_EQ", mm.mm_EQ);
  WriteMixDynamics(ini, "MASTER_COMP", mm.mm_Dynamics);
  ProjektInfo* p = MixerProjekt();
  // Without a project the master's entries still go into the file.
  if (!p) return;
  int n = 0;
  for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
    const MixTrack* m = &t->si_Mix;
    n++;
    const std::string mix = Numbered("MIX_TRACK_", n);
    // Whole knob values: a setting read back is the knob it was written from.
    SetInt(ini, mix, "VOL", Round(m->mt_FaderPos));
    // Pan and sends are kept as fractions and stored as hundredths: a pan of 1.0 is written as
    // 100.
    SetInt(ini, mix, "PAN", Round(m->mt_Pan * 100.0));
    SetInt(ini, mix, "FLAGS", static_cast<int32_t>(m->mt_Flags));
    SetInt(ini, mix, "AUX1", Round(m->mt_Aux1Send * 100.0));
    SetInt(ini, mix, "AUX2", Round(m->mt_Aux2Send * 100.0));
    WriteMixEQ(ini, Numbered("EQ_TRACK_", n), m->mt_EQ);
    WriteMixDynamics(ini, Numbered("COMP_TRACK_", n), m->mt_Dynamics);
    WriteMixEcho(ini, Numbered("ECHO_TRACK_", n), m->mt_Echo);
  }
}

// Keys the text lacks are set to their defaults, not left alone, so an empty file resets the
// master and every track of the project.
void ApplyMixSetup(const IniFile& file) {
  const MixSetupValues ini = file.Values();
  ReportMaster(kIdMasterFaderL, ReadInt(ini, "MIXER", "MASTER_VOL_L", 90, 0, kFaderMax));
  ReportMaster(kIdMasterFaderR, ReadInt(ini, "MIXER", "MASTER_VOL_R", 90, 0, kFaderMax));
  ReportMaster(kIdWidth, ReadInt(ini, "MIXER", "MASTER_PAN", 100, 0, kKnobMax));
  ReportMaster(kIdAux1Return, ReadInt(ini, "MIXER", "AUX1_SEND", 100, 0, kKnobMax));
  ReportMaster(kIdAux2Return, ReadInt(ini, "MIXER", "AUX2_SEND", 100, 0, kKnobMax));
  MixMaster& mm = *CurrentMixMaster;
  mm.mm_Flags = ReadWord(ini, "MIXER", "MASTER_FLAGS");
  ReadMixEQ(ini, "MASTER_EQ", mm.mm_EQ);
  CalcMasterEQ(&mm, nullptr);
  ReadMixDynamics(ini, "MASTER_COMP", &mm.mm_Dynamics);
  // The knob nearest the stored threshold, so a file saved again keeps it.
  ReportMaster(kIdMasterThreshold, std::clamp(ThresholdKnobOf(mm.mm_Dynamics.dyn_Thres), 0, 200));
  // Runs after the threshold has been reported, so that it works from the value the knob leaves in
  // the record.
  SetupDynamics(&mm.mm_Dynamics);
  if (ProjektInfo* p = MixerProjekt()) {
    // Two counts run side by side: i from 0 for the track calls, n from 1 for the section names.
    int32_t i = -1;
    for (SampleInfo* t = GetTrack(p, 0); t; t = NextEntry(t)) {
      i++;
      MixTrack& m = t->si_Mix;
      const int n = i + 1;
      const std::string mix = Numbered("MIX_TRACK_", n);
      const int32_t vol = ReadInt(ini, mix, "VOL", 90, 0, kFaderMax);
      m.mt_FaderPos = static_cast<float>(vol);
      // Decibels to a linear factor, 10^(dB / 20): 0 dB gives 1.0 and -20 dB gives 0.1.
      m.mt_Gain = static_cast<float>(std::pow(10.0, FaderLevelDb(vol) * 0.05));
      SetTrackVolume(p, t, i, FaderToVolume(vol));
      m.mt_Pan = static_cast<float>(ReadInt(ini, mix, "PAN", 100, 0, kKnobMax) * 0.01);
      // Moves the centre from 1.0 to 0 and scales it: knob 50 is 0.5 and gives -16384, knob 100
      // gives 0.
      SetTrackPan(p, t, SaturateToInt(std::trunc((m.mt_Pan - 1.0) * 32768)), i);
      m.mt_Flags = ReadWord(ini, mix, "FLAGS");
      m.mt_Aux1Send = static_cast<float>(ReadInt(ini, mix, "AUX1", 0, 0, kKnobMax) * 0.01);
      m.mt_Aux2Send = static_cast<float>(ReadInt(ini, mix, "AUX2", 0, 0, kKnobMax) * 0.01);
      ReadMixEQ(ini, Numbered("EQ_TRACK_", n), m.mt_EQ);
      CalcStripEQ(&m, nullptr);
      ReadMixDynamics(ini, Numbered("COMP_TRACK_", n), &m.mt_Dynamics);
      SetupDynamics(&m.mt_Dynamics);
      ReadMixEcho(ini, Numbered("ECHO_TRACK_", n), &m.mt_Echo);
    }
  }
  UpdateMixerButtons();
  // The strips' records were written directly, past the window's controls, so an open window is
  // opened anew to show them.
  if (TheMixerDlg) ReopenMixerWindow();
}

bool ReadMixSetupText(const std::string& path, bool mustExist, std::string* text) {
  text->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // For a save, a file that does not exist yet counts as empty text.
    if (errno == ENOENT && !mustExist) return true;
    MessageBoxIdWith(errno == ENOENT ? kMsgSetupMissing : kMsgSetupNotText, {path});
    return false;
  }
  bool ok = true;
  struct stat st {};
  // The size is just a hint for the buffer; the limit is enforced on the bytes really read, in the
  // loop below.
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) <= kMixSetupMaxBytes)
    text->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Checked before appending, so the text never grows past the limit; exactly 4 MiB still
    // passes. The test for a negative n must come first, as the cast would turn it into a huge
    // size.
    if (n < 0 || text->size() + static_cast<size_t>(n) > kMixSetupMaxBytes) {
      ok = false;
      break;
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // Has to come before the NUL search, because plain Latin text in UTF-16 has a zero in every
  // second byte.
  if (ok)
    if (std::optional<std::string> wide = FromUtf16(*text)) *text = std::move(*wide);
  if (ok && text->find('\0') != std::string::npos) ok = false;
  if (!ok) {
    text->clear();
    MessageBoxIdWith(kMsgSetupNotText, {path});
  }
  return ok;
}

// The present text is read first so that keys the mixer does not write survive. If that file
// exists but cannot be read as text, the save stops here and leaves it untouched.
bool SaveMixSetupTo(std::string path) {
  SetExtension(path, "mix", false);
  std::string text;
  if (!ReadMixSetupText(path, false, &text)) return false;
  IniFile ini(text);
  StoreMixSetup(ini);
  const std::string out = ini.Text();
  FileReplacement r;
  bool ok = false;
  if (HMMIO file = BeginFileReplacement(path, TempNaming::HiddenPart, &r, 0)) {
    ok = mmioWrite(file, out.data(), static_cast<int64_t>(out.size())) == static_cast<int64_t>(out.size());
    // EndFileReplacement stands left of the && so that it is called after a failed write too and
    // can finish the replacement. Success needs both the full write and its result of 1.
    ok = EndFileReplacement(&r, ok) == 1 && ok;
  }
  if (!ok) MessageBoxIdWith(kMsgSetupNotWritten, {path});
  return ok;
}

// The whole text is read and checked before the first setting changes, so a refused file leaves
// the mixer as it was.
bool LoadMixSetupFrom(const std::string& path) {
  std::string text;
  if (!ReadMixSetupText(path, true, &text)) return false;
  ApplyMixSetup(IniFile(text));
  return true;
}

namespace {

// Makes sure the data directory exists before the dialog starts there. The choice is taken from
// FileDialogPath, not from name, and an empty string tells the callers that nothing was chosen.
std::string ChooseMixSetup() {
  std::string dir = DataDirectory();
  EnsureDirectory(dir);
  std::string name = "*.mix";
  if (!ChooseFileFilter(kSetupTitle, dir, &name, kSetupFilter)) return {};
  return FileDialogPath;
}

}  // namespace

void SaveMixSetup() {
  const std::string path = ChooseMixSetup();
  if (!path.empty()) SaveMixSetupTo(path);
}

void LoadMixSetup() {
  const std::string path = ChooseMixSetup();
  if (!path.empty()) LoadMixSetupFrom(path);
}
