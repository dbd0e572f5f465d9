#include "shell/settings_profile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "model/base/samplebase.h"
#include "model/base/start_flags.h"
#include "platform/file/file.h"
#include "platform/file/make_folder.h"
#include "platform/profile/profile.h"
#include "platform/sys/folders.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"
#include "res/strings.h"
#include "shell/state.h"

namespace {

// How a value stands in the file.
enum class Form {
  Int,   // decimal integer, the integer profile functions
  Long,  // decimal integer read as text ("%ld")
  Real,  // decimal number read as text ("%lf"), written with six decimals
  Text,  // the text as it stands
  Word,  // the text up to its first blank ("%s")
};

enum class SaveRule { IfChanged, Always, Never };

using Field = std::variant<int16_t Settings::*, int32_t Settings::*, uint32_t Settings::*,
                           float Settings::*, double Settings::*, std::string Settings::*>;
using DefaultFn = std::string (*)();

struct KeyEntry {
  const char* section;
  const char* key;
  Form form;
  Field field;
  const char* literal = nullptr;  // the default text, or
  DefaultFn computed = nullptr;   // the default computed at load; neither: the start value
  SaveRule save = SaveRule::IfChanged;
  bool load = true;

  KeyEntry& Default(const char* text) {
    literal = text;
    return *this;
  }
  KeyEntry& Default(DefaultFn fn) {
    computed = fn;
    return *this;
  }
  KeyEntry& WrittenAlways() {
    save = SaveRule::Always;
    return *this;
  }
  KeyEntry& NeverWritten() {
    save = SaveRule::Never;
    return *this;
  }
  KeyEntry& NotRead() {
    load = false;
    return *this;
  }
};

constexpr const char* kFactors = "Factors";
constexpr const char* kSpecial = "Special";
constexpr const char* kColors = "Colors";
constexpr const char* kPaths = "Paths";
constexpr const char* kRecord = "Record";
constexpr const char* kSync = "Sync";

template <typename T>
KeyEntry Key(const char* section, const char* key, Form form, T Settings::*field) {
  return KeyEntry{section, key, form, Field(field)};
}

#define S(name) &Settings::name

std::string TransportLeft() { return std::to_string(Ui().GetScreenSize().width - 250); }
std::string TransportTop() { return std::to_string(Ui().GetScreenSize().height - 60); }
std::string TransportRight() { return std::to_string(Ui().GetScreenSize().width); }
std::string TransportBottom() { return std::to_string(Ui().GetScreenSize().height); }
std::string HomeFolder() { return HomeDirectory(); }
std::string VipFolder() { return UserProjectDirectory("VIP"); }
std::string RamFolder() { return UserProjectDirectory("RAP"); }
std::string SessionFolder() { return DataDirectory(); }

}  // namespace

void MakeDefaultProjectFolders() {
  const std::pair<const std::string*, const char*> folders[] = {
      {&TheSettings.VipDirectory, "VIP"}, {&TheSettings.HDDirectory, "HDP"}, {&TheSettings.RamDirectory, "RAP"}};
  for (const auto& [setting, kind] : folders)
    if (*setting == UserProjectDirectory(kind)) MakeFolder(*setting);
  // Sessions ("STARTUP.TEV" among them) are saved there, whatever audio
  // device the program runs on.
  if (TheSettings.SessionDirectory == SessionFolder()) MakeFolder(TheSettings.SessionDirectory);
}

namespace {

// Every key, in the order the loader reads them; the saver visits them in the
// same order. The font keys are handled apart.
const std::vector<KeyEntry>& Keys() {
  static const std::vector<KeyEntry> keys = [] {
    std::vector<KeyEntry> k;
    // Tool window rectangles and the scrubbing mode, written at every shut-down.
    k.push_back(Key(kFactors, "TimeWindowLeft", Form::Int, S(TimeWindowLeft)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "TimeWindowTop", Form::Int, S(TimeWindowTop)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "TimeWindowRight", Form::Int, S(TimeWindowRight)).Default("220").WrittenAlways());
    k.push_back(Key(kFactors, "TimeWindowBottom", Form::Int, S(TimeWindowBottom)).Default("74").WrittenAlways());
    k.push_back(Key(kFactors, "TransportWindowLeft", Form::Int, S(TransportWindowLeft)).Default(TransportLeft).WrittenAlways());
    k.push_back(Key(kFactors, "TransportWindowTop", Form::Int, S(TransportWindowTop)).Default(TransportTop).WrittenAlways());
    k.push_back(Key(kFactors, "TransportWindowRight", Form::Int, S(TransportWindowRight)).Default(TransportRight).WrittenAlways());
    k.push_back(Key(kFactors, "TransportWindowBottom", Form::Int, S(TransportWindowBottom)).Default(TransportBottom).WrittenAlways());
    k.push_back(Key(kFactors, "MixerWindowLeft", Form::Int, S(MixerWindowLeft)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "MixerWindowTop", Form::Int, S(MixerWindowTop)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "MixerWindowRight", Form::Int, S(MixerWindowRight)).Default("650").WrittenAlways());
    k.push_back(Key(kFactors, "MixerWindowBottom", Form::Int, S(MixerWindowBottom)).Default("490").WrittenAlways());
    k.push_back(Key(kFactors, "SmallMixerWindowLeft", Form::Int, S(SmallMixerWindowLeft)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "SmallMixerWindowTop", Form::Int, S(SmallMixerWindowTop)).Default("10").WrittenAlways());
    k.push_back(Key(kFactors, "SmallMixerWindowRight", Form::Int, S(SmallMixerWindowRight)).Default("650").WrittenAlways());
    k.push_back(Key(kFactors, "SmallMixerWindowBottom", Form::Int, S(SmallMixerWindowBottom)).Default("490").WrittenAlways());
    k.push_back(Key(kFactors, "ScrubbingMode", Form::Int, S(ScrubbingMode)).Default("1").WrittenAlways());
    // Effect values.
    k.push_back(Key(kFactors, "FadeStartFaktor", Form::Int, S(FadeStartFaktor)));
    k.push_back(Key(kFactors, "FadeEndFaktor", Form::Int, S(FadeEndFaktor)));
    k.push_back(Key(kFactors, "MixStartFaktor", Form::Int, S(MixStartFaktor)));
    k.push_back(Key(kFactors, "MixEndFaktor", Form::Int, S(MixEndFaktor)));
    k.push_back(Key(kFactors, "NormFaktor", Form::Real, S(NormFaktor)).Default("100.0"));
    k.push_back(Key(kFactors, "ResaFaktor", Form::Real, S(ResaFaktor)).Default("1.0"));
    k.push_back(Key(kFactors, "ResaAlgorithmus", Form::Int, S(ResaAlgorithmus)));
    k.push_back(Key(kFactors, "ResaDelta", Form::Int, S(ResaDelta)));
    k.push_back(Key(kFactors, "V8OnCardD", Form::Int, S(V8OnCardD)));
    k.push_back(Key(kFactors, "HallAnteil", Form::Int, S(HallAnteil)));
    k.push_back(Key(kFactors, "HallDecay", Form::Int, S(HallDecay)));
    k.push_back(Key(kFactors, "HallRaum", Form::Int, S(HallRaum)));
    k.push_back(Key(kFactors, "EchoDelay", Form::Int, S(EchoDelay)));
    k.push_back(Key(kFactors, "EchoDecay", Form::Int, S(EchoDecay)));
    k.push_back(Key(kFactors, "LowPassCenter", Form::Int, S(LowPassCenter)));
    k.push_back(Key(kFactors, "HighPassCenter", Form::Int, S(HighPassCenter)));
    k.push_back(Key(kFactors, "BandPassCenter", Form::Int, S(BandPassCenter)));
    k.push_back(Key(kFactors, "BandPassWidth", Form::Int, S(BandPassWidth)));
    k.push_back(Key(kFactors, "PassSelect", Form::Int, S(PassSelect)));

    k.push_back(Key(kSpecial, "ObjectDef1", Form::Int, S(ObjectDef1)));
    k.push_back(Key(kSpecial, "ObjectDef2", Form::Int, S(ObjectDef2)));
    k.push_back(Key(kSpecial, "MouseMode", Form::Int, S(MouseMode)));
    k.push_back(Key(kSpecial, "MouseModeP", Form::Int, S(MouseModeP)));
    k.push_back(Key(kSpecial, "MaxBlockNumber", Form::Int, S(MaxBlockNumber)).Default("15").NeverWritten());

    k.push_back(Key(kFactors, "CrossFadeLength", Form::Long, S(CrossFadeLength)).Default("1000"));
    k.push_back(Key(kFactors, "CrossFadeTime", Form::Long, S(CrossFadeTime)).Default("35"));
    k.push_back(Key(kFactors, "CrossFadeLinLogIn", Form::Int, S(CrossFadeLinLogIn)).Default("0"));
    k.push_back(Key(kFactors, "CrossFadeLinLogOut", Form::Int, S(CrossFadeLinLogOut)).Default("0"));
    k.push_back(Key(kFactors, "PreViewTime", Form::Long, S(PreViewTime)).Default("4"));
    k.push_back(Key(kFactors, "RamBuffer", Form::Long, S(RamBuffer)).Default("4000"));
    k.push_back(Key(kFactors, "TestBuffer", Form::Long, S(TestBuffer)).Default("4000"));
    k.push_back(Key(kFactors, "StudioBuffer", Form::Long, S(StudioBuffer)).Default("8000"));
    k.push_back(Key(kFactors, "RecordBuffer", Form::Long, S(RecordBuffer)).Default("8000"));
    k.push_back(Key(kFactors, "RealtimeBuffer", Form::Long, S(RealtimeBuffer)).Default("8000"));
    k.push_back(Key(kFactors, "BufferNumber", Form::Long, S(BufferNumber)).Default("6"));
    k.push_back(Key(kFactors, "RecordWhilePlayOffset", Form::Long, S(RecordWhilePlayOffset)).Default("0"));
    k.push_back(Key(kFactors, "UndoLevels", Form::Long, S(UndoLevels)).Default("10"));
    k.push_back(Key(kFactors, "UndoFlags", Form::Long, S(UndoFlags)).Default("1"));
    k.push_back(Key(kFactors, "UndoFunctionFlags", Form::Long, S(UndoFunctionFlags)).Default("-1"));
    k.push_back(Key(kFactors, "Flags", Form::Long, S(Flags)).Default("67151872"));
    k.push_back(Key(kFactors, "Flags2", Form::Long, S(Flags2)).Default("0"));
    k.push_back(Key(kFactors, "ObjectReplaceFlags", Form::Long, S(ObjectReplaceFlags)));
    k.push_back(Key(kFactors, "NewVipFlags", Form::Long, S(NewVipFlags)));
    k.push_back(Key(kFactors, "CDPauseInSamples", Form::Long, S(CDPauseInSamples)));
    k.push_back(Key(kFactors, "StartPauseSamples", Form::Long, S(StartPauseSamples)).Default("88200"));
    k.push_back(Key(kFactors, "PreRollSamples", Form::Long, S(PreRollSamples)).Default("88200"));

    k.push_back(Key(kColors, "ForeGround", Form::Long, S(ForeGround)).Default("0"));
    k.push_back(Key(kColors, "RubberBands", Form::Long, S(RubberBands)).Default("65535"));
    k.push_back(Key(kColors, "PanoramaRubberBands", Form::Long, S(PanoramaRubberBands)).Default("16776960"));
    k.push_back(Key(kColors, "BackGround", Form::Long, S(BackGround)).Default(" 12632256"));
    k.push_back(Key(kColors, "Grid", Form::Long, S(Grid)).Default("0"));
    k.push_back(Key(kColors, "Window", Form::Long, S(Window)).Default("12632256"));
    k.push_back(Key(kColors, "TimeWindowFont", Form::Long, S(TimeWindowFont)).Default("0"));
    k.push_back(Key(kColors, "TimeWindowBack", Form::Long, S(TimeWindowBack)).Default("12632256"));
    // The oscillograph's colours are saved like the others, so they are read
    // back too: a colour the user chose survives the next start.
    k.push_back(Key(kColors, "OsciGridColor", Form::Long, S(OsciGridColor)));
    k.push_back(Key(kColors, "OsciWaveColor", Form::Long, S(OsciWaveColor)));
    k.push_back(Key(kColors, "OsciBackColor", Form::Long, S(OsciBackColor)));

    k.push_back(Key(kFactors, "Spurenzahl", Form::Int, S(Spurenzahl)));
    k.push_back(Key(kFactors, "GridType", Form::Long, S(GridType)).Default("0"));

    k.push_back(Key(kPaths, "ImportDirectory", Form::Text, S(ImportDirectory)).Default(HomeFolder));
    k.push_back(Key(kPaths, "TimeWindowFontName", Form::Word, S(TimeWindowFontName)).Default("Arial"));
    k.push_back(Key(kPaths, "HDDirectory", Form::Text, S(HDDirectory)));
    k.push_back(Key(kPaths, "AltHDDirectory", Form::Text, S(AltHDDirectory)).Default(VipFolder));
    k.push_back(Key(kPaths, "VipDirectory", Form::Text, S(VipDirectory)).Default(VipFolder));
    k.push_back(Key(kPaths, "RamDirectory", Form::Text, S(RamDirectory)).Default(RamFolder));
    k.push_back(Key(kPaths, "AltRamDirectory", Form::Text, S(AltRamDirectory)).Default(RamFolder));
    k.push_back(Key(kPaths, "SessionDirectory", Form::Text, S(SessionDirectory)).Default(SessionFolder));
    k.push_back(Key(kPaths, "MidiProjectName", Form::Text, S(MidiProjectName)).Default("*.mid;*.avi;*.wav"));
    k.push_back(Key(kPaths, "MidiDirectoryName", Form::Text, S(MidiDirectoryName)).Default(""));
    k.push_back(Key(kPaths, "OutputProjectName", Form::Text, S(OutputProjectName)).Default("*.hdp"));
    k.push_back(Key(kPaths, "OutputDirectoryName", Form::Text, S(OutputDirectoryName)).Default(""));
    k.push_back(Key(kPaths, "ExternalProgramName1", Form::Text, S(ExternalProgramName1)).Default(HomeFolder));
    k.push_back(Key(kPaths, "ExternalProgramName2", Form::Text, S(ExternalProgramName2)).Default(HomeFolder));
    k.push_back(Key(kPaths, "CDAudioFileName", Form::Text, S(CDAudioFileName)).Default(""));

    k.push_back(Key(kSpecial, "RecordDevice", Form::Int, S(RecordDevice)).Default("0"));
    k.push_back(Key(kSpecial, "PlayDevice", Form::Int, S(PlayDevice)).Default("0"));
    k.push_back(Key(kSpecial, "AuxDevice1", Form::Int, S(AuxDevice1)).Default("0"));
    k.push_back(Key(kSpecial, "AuxDevice2", Form::Int, S(AuxDevice2)).Default("0"));
    k.push_back(Key(kSpecial, "MidiInDevice", Form::Int, S(MidiInDevice)).Default("0"));
    k.push_back(Key(kSpecial, "MidiOutDevice", Form::Int, S(MidiOutDevice)).Default("0"));

    k.push_back(Key(kRecord, "HD", Form::Int, S(RecordHD)));
    k.push_back(Key(kRecord, "Samplingrate", Form::Int, S(RecordRate)));
    k.push_back(Key(kRecord, "Mono", Form::Int, S(RecordMono)));
    k.push_back(Key(kRecord, "8Bit", Form::Int, S(Record8Bit)));

    k.push_back(Key(kSync, "DitherBits", Form::Real, S(DitherBits)));
    k.push_back(Key(kSync, "DitherFlags", Form::Long, S(DitherFlags)));
    k.push_back(Key(kSync, "SyncFX", Form::Real, S(SyncFX)));
    k.push_back(Key(kSync, "SyncFX2", Form::Real, S(SyncFX2)));
    k.push_back(Key(kSync, "SyncSMPTEOffset", Form::Long, S(SyncSMPTEOffset)));
    // Read as long text and written as integers: the two forms are the same
    // text for a 32-bit value.
    k.push_back(Key(kSync, "SyncOutBPM", Form::Long, S(SyncOutBPM)));
    k.push_back(Key(kSync, "SyncPreRollFrames", Form::Long, S(SyncPreRollFrames)));
    k.push_back(Key(kSync, "SyncBPM", Form::Int, S(SyncBPM)));
    k.push_back(Key(kSync, "SyncSMPTEType", Form::Int, S(SyncSMPTEType)));
    k.push_back(Key(kSync, "SyncMidiIn", Form::Int, S(SyncMidiIn)));
    k.push_back(Key(kSync, "SyncMidiOut", Form::Int, S(SyncMidiOut)));
    k.push_back(Key(kSync, "SyncSMPTEIn", Form::Int, S(SyncSMPTEIn)));
    k.push_back(Key(kSync, "SyncSMPTEOut", Form::Int, S(SyncSMPTEOut)));
    k.push_back(Key(kSync, "SyncMediaIn", Form::Int, S(SyncMediaIn)));
    // The word starts as SYNC_FLAGS_AT_START at every run, whatever was saved.
    k.push_back(Key(kSync, "SyncFlags", Form::Int, S(SyncFlags)).NotRead());
    return k;
  }();
  return keys;
}

#undef S

// The value of a field as the file holds it.
std::string FormatField(const KeyEntry& e, const Settings& s) {
  return std::visit(
      [&](auto member) -> std::string {
        using T = std::remove_cvref_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return s.*member;
        } else if constexpr (std::is_floating_point_v<T>) {
          return FormatProfileDouble(static_cast<double>(s.*member));
        } else {
          // A 32-bit word as "%ld" writes it: flag words with the top bit set
          // come out negative.
          return FormatProfileLong(static_cast<int32_t>(s.*member));
        }
      },
      e.field);
}

// Puts a text from the file into a field; false when it does not scan in the
// key's form, leaving the field alone.
bool ApplyText(const KeyEntry& e, std::string_view text, Settings& s) {
  return std::visit(
      [&](auto member) -> bool {
        using T = std::remove_cvref_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (e.form == Form::Word) {
            // "%s": skip leading blanks, stop at the next one; nothing to scan
            // leaves the field as it was.
            const size_t first = text.find_first_not_of(" \t\n\v\f\r");
            if (first == std::string_view::npos) return false;
            const size_t end = text.find_first_of(" \t\n\v\f\r", first);
            s.*member = std::string(text.substr(first, end == std::string_view::npos ? end : end - first));
          } else {
            s.*member = std::string(text);
          }
          return true;
        } else if constexpr (std::is_floating_point_v<T>) {
          const auto v = ScanProfileDouble(text);
          if (!v || std::abs(*v) > static_cast<double>(std::numeric_limits<T>::max())) return false;
          s.*member = static_cast<T>(*v);
          return true;
        } else {
          const auto v = ScanProfileLong(text);
          if (!v) return false;
          if constexpr (std::is_same_v<T, int16_t>) {
            s.*member = static_cast<int16_t>(std::clamp<int32_t>(*v, INT16_MIN, INT16_MAX));
          } else {
            s.*member = static_cast<T>(*v);
          }
          return true;
        }
      },
      e.field);
}

bool SameValue(const KeyEntry& e, const Settings& a, const Settings& b) {
  return std::visit([&](auto member) { return a.*member == b.*member; }, e.field);
}

// False when the file holds a number of the key that does not scan: the
// key's default stands then.
bool LoadKey(const KeyEntry& e, const IniFile& ini, Settings& s) {
  const std::string fallback =
      e.computed ? e.computed() : e.literal ? std::string(e.literal) : FormatField(e, s);
  const auto text = ini.Get(e.section, e.key);
  if (text && ApplyText(e, *text, s)) return true;
  ApplyText(e, fallback, s);
  // A text is never wrong, and an empty word is the default by design.
  return !text || e.form == Form::Text || e.form == Form::Word;
}

// A line of the file as a message can show it: its bytes that are no
// printable ASCII as "?", at most 40 of them.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7F ? c : '?';
  }
  if (text.size() > 40) out += "...";
  return out;
}

// A damaged profile is named once, with what was not understood; the file as
// it was is kept beside it, and a clean file without those lines and values
// takes its place, so that the next start reads it without a word and no
// garbage is carried from run to run.
void ReportDamagedProfile(const std::string& path, const std::string& original, IniFile& clean,
                          const std::vector<std::string>& notUnderstood) {
  constexpr size_t kShown = 12;
  std::string list;
  for (size_t i = 0; i < notUnderstood.size() && i < kShown; ++i) list += "\n" + notUnderstood[i];
  if (notUnderstood.size() > kShown)
    list += "\n... and " + std::to_string(notUnderstood.size() - kShown) + " more";
  const std::string copy = path + ".damaged";
  errno = 0;
  const bool kept = WriteFileAtomically(copy, original);
  const bool written = kept && clean.Save(path);
  const int error = errno;
  std::string text = "The settings file\n" + path + "\nis damaged. What was not understood:" + list +
                     "\nThose settings start from their defaults.";
  if (written) {
    text += "\nThe damaged file was kept as\n" + copy + "\nand a clean settings file written in its place.";
  } else {
    text += "\nThe file could not be cleaned up (" +
            (error != 0 ? std::error_code(error, std::generic_category()).message() : std::string("not written")) +
            "); it stays as it is.";
  }
  MessageBoxText(text);
}

// Ten minutes at the highest rate the recorder offers.
constexpr int32_t kMaxPauseSamples = 192000 * 600;
// The pre-roll dialog takes up to 100000 ms.
constexpr int32_t kMaxPreRollSamples = 192000 * 100;
constexpr int32_t kMaxCrossFadeMs = 600000;
constexpr int32_t kMaxCrossFadeSamples = kMaxPauseSamples;
constexpr int32_t kLastVipTypeIndex = 10;

// Numbers that size buffers and counts, kept within what the System and Undo
// Options dialogs allow, so that no later allocation or division sees a size
// of 0 or a negative count.
void ClampSizes(Settings& s) {
  s.RamBuffer = std::clamp(s.RamBuffer, 20, 65536);
  s.TestBuffer = std::clamp(s.TestBuffer, 20, 262144);
  s.StudioBuffer = std::clamp(s.StudioBuffer, 20, 262144);
  s.RecordBuffer = std::clamp(s.RecordBuffer, 20, 262144);
  s.RealtimeBuffer = std::clamp(s.RealtimeBuffer, 20, 262144);
  s.BufferNumber = std::clamp(s.BufferNumber, 2, 10);
  s.UndoLevels = std::clamp(s.UndoLevels, 1, 100);
  s.MaxBlockNumber = std::max(s.MaxBlockNumber, 2);
  // Lengths and positions that are added to positions of a project: kept
  // within what their dialogs take, so that no sum leaves the time line.
  s.CDPauseInSamples = std::clamp(s.CDPauseInSamples, 0, kMaxPauseSamples);
  s.StartPauseSamples = std::clamp(s.StartPauseSamples, 0, kMaxPauseSamples);
  s.PreRollSamples = std::clamp(s.PreRollSamples, 0, kMaxPreRollSamples);
  s.RecordWhilePlayOffset = std::clamp(s.RecordWhilePlayOffset, 0, kMaxPauseSamples);
  s.CrossFadeTime = std::clamp(s.CrossFadeTime, 0, kMaxCrossFadeMs);
  s.CrossFadeLength = std::clamp(s.CrossFadeLength, 0, kMaxCrossFadeSamples);
  s.PreViewTime = std::clamp(s.PreViewTime, 1, 60);
  s.Spurenzahl = std::clamp(s.Spurenzahl, 0, kLastVipTypeIndex);
  // The resampling factor sizes an effect's copy: held to what the
  // Resampling dialog takes.
  s.ResaFaktor = std::isnan(s.ResaFaktor) ? 1.0 : std::clamp(s.ResaFaktor, 0.1, 50.0);
}

int32_t ReadInt(const IniFile& ini, const std::string& section, const char* key, int32_t def) {
  const auto text = ini.Get(section, key);
  if (!text) return def;
  return ScanProfileLong(*text).value_or(def);
}

Settings& gSnapshot = TheShellState.settingsSnapshot;
ToolWindowOpenQuery& gTimeDisplayOpen = TheShellState.timeDisplayOpen;
ToolWindowOpenQuery& gTransportOpen = TheShellState.transportOpen;
ToolWindowOpenQuery& gMixerOpen = TheShellState.mixerOpen;

void SetBit(uint32_t& word, uint32_t bit, bool on) {
  if (on)
    word |= bit;
  else
    word &= ~bit;
}

}  // namespace

void LoadSettings(const std::string& fontSection, FontRecord* font) {
  const std::string path = ProgramProfilePath();
  IniFile ini;
  const bool loaded = ini.Load(path) == IniFile::LoadResult::Loaded;
  const std::string original = loaded ? ini.Text() : std::string();
  std::vector<std::string> notUnderstood;
  for (const IniFile::DamagedLine& d : ini.DamagedLines())
    notUnderstood.push_back("line " + std::to_string(d.number) + ": " + Printable(d.text));
  if (!notUnderstood.empty()) ini.RemoveDamagedLines();

  if (font) {
    // A hand-edited profile may hold any number: a height beyond what a
    // window can show (or one whose magnitude does not fit) is held to the
    // largest, keeping its sign; the byte keys to a byte's range.
    auto byte = [&](const char* key) {
      return static_cast<uint8_t>(std::clamp(ReadInt(ini, fontSection, key, 0), 0, 255));
    };
    font->Height = std::clamp(ReadInt(ini, fontSection, "Height", -12), -kMaxFontHeight, kMaxFontHeight);
    if (font->Height != 0) {
      font->Weight = std::clamp(ReadInt(ini, fontSection, "Weight", 400), 0, kMaxFontWeight);
      font->Italic = byte("Italic");
      font->Underline = byte("Underline");
      font->PitchAndFamily = byte("PitchAndFamily");
      // The whole name: a family name cut short would name another font.
      font->FaceName = ini.Get(fontSection, "FontName").value_or("Arial");
    }
  }

  Settings& s = TheSettings;
  for (const KeyEntry& e : Keys())
    if (e.load && !LoadKey(e, ini, s)) {
      notUnderstood.push_back("[" + std::string(e.section) + "] " + e.key + "=" +
                              Printable(ini.Get(e.section, e.key).value_or("")));
      ini.DeleteKey(e.section, e.key);
    }
  if (loaded && !notUnderstood.empty()) ReportDamagedProfile(path, original, ini, notUnderstood);

  ForceStartFlags(s);
  ClampSizes(s);
  if (TheSampleBase) TheSampleBase->sb_PageLimit = s.MaxBlockNumber;

  s.RecordName = "NEW1.HDP";
  s.RecordVipName = "NEW.VIP";
  s.SyncFlags = SYNC_FLAGS_AT_START;

  gSnapshot = s;
}

int SaveSettings(const std::string& fontSection, FontRecord* font, FontRecord* fontCopy) {
  // Read the profile as it is now, so that what another program wrote into it
  // meanwhile stays unless we change the same key.
  const std::string path = ProgramProfilePath();
  IniFile ini;
  ini.Load(path);
  const std::string before = ini.Text();

  if (font && fontCopy && font->Height != fontCopy->Height)
    ini.Set(fontSection, "Height", FormatProfileLong(font->Height));

  Settings& s = TheSettings;
  SetBit(s.Flags, FLAGS_TIMEDISPLAY_OPEN, gTimeDisplayOpen && gTimeDisplayOpen());
  SetBit(s.Flags, FLAGS_TRANSPORT_OPEN, gTransportOpen && gTransportOpen());
  SetBit(s.Flags, FLAGS_MIXER_OPEN, gMixerOpen && gMixerOpen());

  for (const KeyEntry& e : Keys())
    if (e.save == SaveRule::Always) ini.Set(e.section, e.key, FormatField(e, s));

  if (font && fontCopy && font->Height != 0) {
    if (font->Weight != fontCopy->Weight)
      ini.Set(fontSection, "Weight", FormatProfileLong(font->Weight));
    if (font->Italic != fontCopy->Italic)
      ini.Set(fontSection, "Italic", FormatProfileLong(font->Italic));
    if (font->Underline != fontCopy->Underline)
      ini.Set(fontSection, "Underline", FormatProfileLong(font->Underline));
    if (font->PitchAndFamily != fontCopy->PitchAndFamily)
      ini.Set(fontSection, "PitchAndFamily", FormatProfileLong(font->PitchAndFamily));
    if (font->FaceName != fontCopy->FaceName) ini.Set(fontSection, "FontName", font->FaceName);
  }

  for (const KeyEntry& e : Keys())
    if (e.save == SaveRule::IfChanged && !SameValue(e, s, gSnapshot))
      ini.Set(e.section, e.key, FormatField(e, s));

  if (font && fontCopy) *fontCopy = *font;

  if (ini.Text() == before) return 1;
  errno = 0;
  if (!ini.Save(path)) {
    // A write, not an open: the file and the system's reason (a full disk).
    const int error = errno;
    MessageBoxText("The file\n" + path + "\ncould not be written: " +
                   (error != 0 ? std::error_code(error, std::generic_category()).message()
                               : std::string("it could not be read, so it is not replaced")) +
                   ".\nThe settings are left as they were.");
    return 0;
  }
  return 1;
}

void SetTimeDisplayOpenQuery(ToolWindowOpenQuery query) { gTimeDisplayOpen = query; }
void SetTransportOpenQuery(ToolWindowOpenQuery query) { gTransportOpen = query; }
void SetMixerOpenQuery(ToolWindowOpenQuery query) { gMixerOpen = query; }
