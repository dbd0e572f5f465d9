/*
 * Holds the table of controller parameters, with their names, ids and curve colours, and serves
 * the dialog that assigns them to a track's automation slots. A built-in table is made once and
 * copied into ControllerTable, whose names can then be loaded, edited and saved, while ids and
 * colours stay as built. Two numberings run through the code: the row in the whole table, which
 * forms the profile keys, and the position among automatable rows, which the dialog's lists use.
 * AutomationSettings must be opened before its other methods, since Open fills the lists and the
 * name backup they work on.
 */
#include "mixer/controller_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mixer/automation_play.h"
#include "mixer/services/control.h"
#include "model/state/state.h"
#include "model/store/sample.h"
#include "platform/profile/profile.h"

namespace {

// Red goes in the lowest byte, as in a Windows COLORREF: the level colour comes out as 0x4080FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t kLevelColour = Rgb(255, 128, 64);
constexpr uint32_t kEqColour = Rgb(0, 0, 255);
constexpr uint32_t kDynamicsColour = Rgb(128, 0, 128);
constexpr uint32_t kDelayColour = Rgb(0, 128, 255);
constexpr const char* kSection = "Controllers";
// Leaves room for a terminating zero in the 44 characters that SaveControllerMap scans.
constexpr size_t kNameMax = 43;

// Short names are padded with spaces to 16 characters and long ones cut to 43. The field is zeroed
// first so that nothing of a longer old name remains.
void SetName(ControllerEntry& e, const std::string& name) {
  std::memset(e.ctl_Name, 0, sizeof e.ctl_Name);
  std::string padded = name.substr(0, kNameMax);
  if (padded.size() < 16) padded.resize(16, ' ');
  std::memcpy(e.ctl_Name, padded.data(), padded.size());
}

// The console's parameter layout, family by family.
std::array<ControllerEntry, ControllerCount> BuildTable() {
  std::array<ControllerEntry, ControllerCount> table{};
  int row = 0;
  // A colour other than 0 is what makes a row automatable, so an id alone does not. Each call
  // takes the next row, so inserting or reordering calls shifts the profile keys of later rows,
  // and the calls must not outnumber ControllerCount.
  auto add = [&](const std::string& name, int32_t id = 0, uint32_t colour = 0) {
    ControllerEntry& e = table[row++];
    SetName(e, name);
    e.ctl_Automatable = colour != 0 ? 1 : 0;
    e.ctl_Color = colour;
    e.ctl_Id = id;
  };
  const char* general[] = {"All", "One", "OneStereo", "AllChan", "AllSum", "AllMst", "AllSpecIn", "AllListen",
                           "AllSpecSum", "OneCue", "UnitQuery", "DspBelegung"};
  const int32_t generalIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 11};
  for (int i = 0; i < 12; i++) add(general[i], generalIds[i]);
  add("DAmpLevel", 1000, kLevelColour);
  add("DAmpBypass", 1001), add("DAmpInvAnalLock", 1002), add("DAmpOpen", 1003);
  add("InsSendLevel", 2000), add("InsOn", 2001);
  const char* bands[] = {"Level1", "Level2", "Freq", "Quality", "BandBypass", "BandSlope", "BandType", "BandTypeRem"};
  for (int b = 1; b <= 4; b++)
    for (int k = 0; k < 8; k++) {
      const std::string name = "EQF" + std::to_string(b) + bands[k];
      // Each band has its own thousand: band 1 gives 3000, 3002 and 3003, band 4 gives 6000, 6002
      // and 6003. The remaining five rows of a band get no id or colour.
      const int32_t base = 2000 + 1000 * b;
      if (k == 0) add(name, base, kEqColour);
      else if (k == 2) add(name, base + 2, kEqColour);
      else if (k == 3) add(name, base + 3, kEqColour);
      else add(name);
    }
  for (const char* filter : {"Fil1", "Fil2", "SCF1", "SCF2"})
    for (const char* ending : bands) add(std::string(filter) + ending);
  add("LimThreshold", 14000, kDynamicsColour), add("LimFloor"), add("LimHysterese"), add("LimBypass");
  add("LimAutoMode"), add("LimAttack", 14005, kDynamicsColour), add("LimHold"), add("LimRelease", 14007, kDynamicsColour);
  add("GateThreshold", 15000, kDynamicsColour), add("GateFloor", 15001, kDynamicsColour), add("GateHysterese");
  add("GateBypass"), add("GateAutoMode"), add("GateAttack", 15005, kDynamicsColour);
  add("GateHold", 15006, kDynamicsColour), add("GateRelease", 15007, kDynamicsColour);
  // Both units share one layout of offsets from their base, so CompAttack is 16005 and ExpAttack
  // 17005. Bypass, AutoMode and Hold are plain rows.
  for (const auto& [unit, base] : {std::pair{"Comp", 16000}, std::pair{"Exp", 17000}}) {
    const std::string u = unit;
    add(u + "Threshold", base, kDynamicsColour), add(u + "Gain", base + 1, kDynamicsColour);
    add(u + "Ratio", base + 2, kDynamicsColour), add(u + "Bypass"), add(u + "AutoMode");
    add(u + "Attack", base + 5, kDynamicsColour), add(u + "Hold"), add(u + "Release", base + 7, kDynamicsColour);
    add(u + "Knee", base + 8, kDynamicsColour);
  }
  for (int i = 1; i <= 5; i++) add("DynUnit" + std::to_string(i));
  for (const char* n : {"DynBypass", "DynExtKeysOn", "DynExtKeys", "DynDelayOn", "DynCtrlLinkOn", "DynAutoMode",
                        "DynScfPos", "DynDelay", "DOutLevel", "DOutOnOff", "DOutPosition"})
    add(n);
  add("DelayTime", 20000, kDelayColour), add("DelayOnOff"), add("DelayType");
  for (const char* n : {"MFilAttack", "MFilHold", "MFilRelease", "MFilMode", "MFilFreePos", "MessSigPos", "LstnSigPos",
                        "DOutSigPos", "SCFSigPos", "InputSigPos", "SRout", "ImageWidth", "ImagePos", "ImageOnOff",
                        "ImagePh1", "ImagePh2", "ImageSeitTau", "ImageMono", "ImageLinks", "ImageRechts", "ImageMS",
                        "ImageOnOffMaster", "ModesStereo", "HRoomClkRange", "HRoomHeadRoom", "TBackLevel",
                        "TBackOnOff", "TBackKeys"})
    add(n);
  add("PegelMainLevel", 27000, kLevelColour), add("PegelBypass"), add("PegelOpen");
  add("PanpPanBal", 28000, kLevelColour);
  for (const char* n : {"PanpFrontBack", "PanpHighLow", "PanpDivergenz", "PanpLFELevel", "PanpPanBalIn",
                        "PanpPanBalInMast", "PanpFreiGeworden", "PanpDivergenzIn", "PanpSelect", "PanpLFELevelIn",
                        "PanpBala2Chan", "PanpSurrTabSel", "PanpSurrUnit", "PanpSurrNumm", "CutCut", "CutMaster",
                        "CutSIP", "MultiBusDelay", "MultiEffectRange"})
    add(n);
  for (int i = 1; i <= 16; i++) add("MultiKey" + std::to_string(i));
  for (int i = 1; i <= 192; i++) add("Track" + std::to_string(i));
  for (int i = 1; i <= 48; i++) add("Group" + std::to_string(i));
  for (int i = 1; i <= 48; i++) add("Summe" + std::to_string(i));
  for (int i = 1; i <= 32; i++) add("Solo" + std::to_string(i));
  for (const char* n : {"SoloVorhLinksMerk", "SoloVorhRechtsMer", "SoloLinksMerk", "SoloRechtsMerk"}) add(n);
  const char* aux[] = {"LevelL", "LevelR", "PanBala", "OnOffL", "OnOffLMaster", "PrAfL",
                       "PrAfLMaster", "OnOffR", "OnOffRMaster", "PrAfR", "PrAfRMaster", "PanBalKey"};
  for (int n = 1; n <= 16; n++)
    for (int k = 0; k < 12; k++) {
      std::string name = "Aux" + std::to_string(n) + aux[k];
      if (n == 10 && k == 6) name += ",";
      // Just the two levels of the first seven sends are automatable, from 37000 for Aux1LevelL to
      // 43001 for Aux7LevelR.
      if (n <= 7 && k < 2) add(name, 36000 + 1000 * n + k, kLevelColour);
      else add(name);
    }
  add("Name\t");
  return table;
}

// The static inside the function is built on first use, so it is ready when the initializer of
// g_table asks for it. ResetControllerNames copies from the same unchanged table.
const std::array<ControllerEntry, ControllerCount>& ProgramTable() {
  static const std::array<ControllerEntry, ControllerCount> table = BuildTable();
  return table;
}

std::array<ControllerEntry, ControllerCount> g_table = ProgramTable();
const bool kRegistered = RegisterStateReset(&ResetControllerNames);

// The number is the table row, not the position in the dialog's list: DAmpLevel is row 12, hence
// Ctrl012, though it is position 0.
std::string KeyOf(int32_t i) {
  char key[16];
  std::snprintf(key, sizeof key, "Ctrl%03d", static_cast<int>(i));
  return key;
}

void SetLinkBit(uint32_t bit, bool on) { AutomationLinkFlags = on ? AutomationLinkFlags | bit : AutomationLinkFlags & ~bit; }

}  // namespace

std::array<ControllerEntry, ControllerCount>& ControllerTable = g_table;

void ResetControllerNames() { g_table = ProgramTable(); }

// Turns a list position into a parameter id. The countdown moves on automatable rows only, because
// && skips n-- on the others: position 0 is DAmpLevel, 1000, and position 1 is EQF1Level1, 3000.
// Positions out of range give -1.
int32_t ControllerIdAt(int32_t n) {
  if (n < 0) return -1;
  for (const ControllerEntry& e : ControllerTable)
    if (e.ctl_Automatable && n-- == 0) return e.ctl_Id;
  return -1;
}

// The inverse of ControllerIdAt: counts the automatable rows before the id, and gives -1 if no
// such row carries it.
int32_t ControllerPosition(int32_t id) {
  int32_t position = 0;
  for (const ControllerEntry& e : ControllerTable)
    if (e.ctl_Automatable) {
      if (e.ctl_Id == id) return position;
      position++;
    }
  return -1;
}

// Unlike ControllerPosition, a miss gives row 0, which is a valid index. That row is not
// automatable and has colour 0, so ControllerCurveColor returns 0 for an unknown id.
int32_t FindControllerRow(int32_t id) {
  for (int32_t i = 0; i < ControllerCount; i++)
    if (ControllerTable[i].ctl_Automatable && ControllerTable[i].ctl_Id == id) return i;
  return 0;
}

uint32_t ControllerCurveColor(int32_t id) { return ControllerTable[FindControllerRow(id)].ctl_Color; }

// Null means the program profile. If the file does not load, the table stays as it is, and a row
// without a key keeps its present name.
void mixer::LoadControllerMap(const char* file) {
  IniFile ini;
  const std::string path = file ? file : ProgramProfilePath();
  if (ini.Load(path) != IniFile::LoadResult::Loaded) return;
  const auto numbers = ini.Get(kSection, "ControllerNumbers");
  // A missing or unreadable count becomes 0, so no names are taken over.
  const int32_t count = numbers ? ScanProfileLong(*numbers).value_or(0) : 0;
  for (int32_t i = 0; i < std::min(count, ControllerCount); i++) {
    ControllerEntry& e = ControllerTable[i];
    if (!e.ctl_Automatable) continue;
    auto value = ini.Get(kSection, KeyOf(i));
    if (!value) continue;
    std::string name = *value;
    // Names from an explicitly given file end at their first space, which also drops the padding
    // SetName adds; "Low Gain" would become "Low". Names from the program profile keep their
    // spaces.
    if (file) {
      name = name.substr(0, 99);
      const size_t end = name.find(' ');
      if (end != std::string::npos) name.resize(end);
    }
    name.resize(std::min(name.size(), kNameMax));
    std::memset(e.ctl_Name, 0, sizeof e.ctl_Name);
    std::memcpy(e.ctl_Name, name.data(), name.size());
  }
}

bool SaveControllerMap(const ControllerEntry* table, int32_t count, const std::string& file) {
  const std::string path = file.empty() ? ProgramProfilePath() : file;
  IniFile ini;
  // The existing contents are loaded first so that saving keeps the other entries. A failed load
  // stops here rather than overwrite the file with this section alone.
  if (ini.Load(path) == IniFile::LoadResult::Failed) return false;
  ini.Set(kSection, "ControllerNumbers", FormatProfileLong(count));
  // Rows that are not automatable are left out, but numbering still follows the table row, as
  // LoadControllerMap expects.
  for (int32_t i = 0; i < count && i < ControllerCount; i++)
    if (table[i].ctl_Automatable) ini.Set(kSection, KeyOf(i), std::string(table[i].ctl_Name, strnlen(table[i].ctl_Name, 44)));
  return ini.Save(path);
}

void SetAutomationReceive(bool on) {
  SetLinkBit(AUTOLINK_RECEIVE, on);
  CmSendSync(CM_AUTOMATION_SEND_SWITCH, on ? 1 : 0);
}

void SetAutomationSend(bool on) {
  SetLinkBit(AUTOLINK_SEND, on);
  CmSendSync(CM_AUTOMATION_RECEIVE_SWITCH, on ? 1 : 0);
}

// Goes through the setters instead of flipping the bit itself, so that their command is sent too.
// A bit other than these two does nothing.
void ToggleAutomationLink(uint32_t bit) {
  const bool on = !(AutomationLinkFlags & bit);
  if (bit == AUTOLINK_SEND) SetAutomationSend(on);
  else if (bit == AUTOLINK_RECEIVE) SetAutomationReceive(on);
}

// --- dialog 291

void AutomationSettings::Open(SampleInfo* t) {
  items.clear();
  savedNames_.clear();
  for (const ControllerEntry& e : ControllerTable) {
    if (!e.ctl_Automatable) continue;
    items.emplace_back(e.ctl_Name, strnlen(e.ctl_Name, sizeof e.ctl_Name));
  }
  // EditChanged writes into ControllerTable at once, so Cancel needs the names as they were on
  // opening.
  savedNames_ = items;
  for (int k = 0; k < 6; k++) {
    // The dialog's six rows stand for slots 2 to 7 of the track; Ok uses the same offset.
    const AutomationSlot& slot = t->si_Automation[k + 2];
    visible[k] = slot.as_Flags & AS_SHOWN;
    active[k] = slot.as_Flags & AS_ACTIVE;
    selection[k] = ControllerPosition(slot.as_ParamId);
  }
  receive = AutomationLinkFlags & AUTOLINK_RECEIVE;
  send = AutomationLinkFlags & AUTOLINK_SEND;
}

// An index outside the list is kept as -1, no selection, which lets EditChanged index items
// without a further check.
void AutomationSettings::SelectionChanged(int k, int32_t s) {
  if (k >= 0 && k < 6) selection[k] = s >= 0 && s < static_cast<int32_t>(items.size()) ? s : -1;
}

void AutomationSettings::EditChanged(int k, const std::string& text) {
  if (k < 0 || k >= 6 || selection[k] < 0) return;
  const std::string name = text.substr(0, kNameMax);
  // Finds the table row by the same countdown as ControllerIdAt, since the selection counts
  // automatable rows only.
  int32_t n = selection[k];
  for (ControllerEntry& e : ControllerTable)
    if (e.ctl_Automatable && n-- == 0) {
      std::memset(e.ctl_Name, 0, sizeof e.ctl_Name);
      std::memcpy(e.ctl_Name, name.data(), name.size());
      break;
    }
  items[selection[k]] = name;
}

void AutomationSettings::Ok(ProjektInfo*, SampleInfo* t) {
  for (int k = 0; k < 6; k++) {
    AutomationSlot& slot = t->si_Automation[k + 2];
    // Replaces just the shown and active bits; the slot's other flags survive.
    slot.as_Flags = (slot.as_Flags & ~(AS_SHOWN | AS_ACTIVE)) | (visible[k] ? AS_SHOWN : 0) | (active[k] ? AS_ACTIVE : 0);
    // No selection stores id -1, for which the next Open finds no row and shows no selection
    // again.
    slot.as_ParamId = ControllerIdAt(selection[k]);
  }
  // The empty file name sends the edited names to the program profile.
  SaveControllerMap(ControllerTable.data(), ControllerCount, {});
  SetAutomationReceive(receive);
  SetAutomationSend(send);
}

// Puts back the names alone; slots and link flags were not touched before Ok. Saved names were
// gathered in table order over the automatable rows, so the same walk pairs each with its row.
void AutomationSettings::Cancel() {
  size_t n = 0;
  for (ControllerEntry& e : ControllerTable)
    if (e.ctl_Automatable && n < savedNames_.size()) {
      const std::string& name = savedNames_[n++];
      std::memset(e.ctl_Name, 0, sizeof e.ctl_Name);
      std::memcpy(e.ctl_Name, name.data(), std::min(name.size(), kNameMax));
    }
}
