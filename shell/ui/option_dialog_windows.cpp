// System, Undo Options and Dithering Options.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "model/base/settings.h"
#include "shell/dialog_exchange.h"
#include "shell/dither.h"
#include "shell/playback.h"
#include "shell/ui/shell_dialogs.h"
#include "shell/ui/user_font.h"

namespace {

// One directory line of the System dialog. The constructor fills the edit from member and Validate
// writes it back through the same row, so a new row is loaded and stored without further code.
struct DirRow {
  int edit, browse;
  const char* label;
  std::string SystemDlgRecord::*member;
};
const DirRow kDirRows[] = {
    {101, 129, "Im/Export", &SystemDlgRecord::importDirectory},
    {104, 130, "HD-Projects", &SystemDlgRecord::hdDirectory},
    {109, 138, "HD-Projects 2", &SystemDlgRecord::altHdDirectory},
    {106, 131, "Ram-Projects", &SystemDlgRecord::ramDirectory},
    {112, 139, "Ram-Projects 2", &SystemDlgRecord::altRamDirectory},
    {108, 132, "Virtual Projects", &SystemDlgRecord::vipDirectory},
    {144, 145, "Sessions", &SystemDlgRecord::sessionDirectory},
};

// Layout only: the edit with its minus and plus buttons. The record member and the limits of the
// number come from SystemDlgIntEdits, matched by the edit's id, so a row here needs an entry there
// to show a value.
struct StepRow {
  int edit, minus, plus;
  const char* label;
};
const StepRow kStepRows[] = {
    {114, 123, 124, "RAM Buffer:"},      {115, 125, 126, "HD Buffer:"},
    {118, 127, 128, "VIP Buffer:"},      {140, 142, 143, "Real Time Buffer:"},
    {122, 136, 137, "Buffer Number:"},   {120, 133, 134, "HD Record Buffer:"},
};

// A check box and its int32_t switch in the record, which Validate sets to 1 when ticked and 0
// when not.
struct CheckRow {
  int id;
  const char* text;
  int32_t SystemDlgRecord::*member;
};
const CheckRow kCheckRows[] = {
    {262, "Disable menus and buttons if function is not available",
     &SystemDlgRecord::disableUnavailable},
    {263, "Opens VIP and Record Window on program start", &SystemDlgRecord::openVipAtStart},
    {265, "Check Space key for playback stop also in background",
     &SystemDlgRecord::spaceStopsInBackground},
};

}  // namespace

CSystemDlg::CSystemDlg(const SystemDlgRecord& r, QWidget* parent)
    : SmallDialog("System", parent), record(r) {
  for (const DirRow& row : kDirRows) {
    BeginRow();
    AddEdit(row.edit, row.label)->setText(QString::fromStdString(record.*row.member));
    const int browse = row.browse;
    AddButton(browse, "?", [this, browse] {
      std::string chosen;
      // SystemDlgBrowse names the edit that takes the path; 0 leaves the fields alone. The path
      // goes into the edit only, and reaches the record in Validate.
      if (int edit = SystemDlgBrowse(browse, &chosen))
        Ctl<QLineEdit>(edit)->setText(QString::fromStdString(chosen));
    });
    EndRow();
  }
  int count = 0;
  const IntEdit* ints = SystemDlgIntEdits(&count);
  for (const StepRow& row : kStepRows) {
    BeginRow();
    const int minus = row.minus, plus = row.plus;
    // Both buttons of a row share this. SystemDlgStep returns the edit whose number is to be
    // shown, or 0 for nothing to do. Only that field is rewritten from the record, so text typed
    // into the others stays.
    auto step = [this](int button) {
      if (int edit = SystemDlgStep(record, button)) {
        int n = 0;
        const IntEdit* e = SystemDlgIntEdits(&n);
        for (int i = 0; i < n; ++i)
          if (e[i].id == edit) ShowInt(edit, record.*e[i].member);
      }
    };
    AddButton(minus, "-", [step, minus] { step(minus); });
    AddEdit(row.edit, row.label);
    AddButton(plus, "+", [step, plus] { step(plus); });
    EndRow();
  }
  AddEdit(146, "Preview  Time (Seconds)");
  // Runs after all the edits exist, 146 included, because ShowInt silently skips an id without a
  // field. Validate has no such test, so each id in the table needs its edit by now.
  for (int i = 0; i < count; ++i) ShowInt(ints[i].id, record.*ints[i].member);
  for (const CheckRow& row : kCheckRows) AddCheck(row.id, row.text)->setChecked(record.*row.member);
  AddClosing(kIdOk, "OK");
  AddClosing(57670, "&Help")->setEnabled(false);
}

void CSystemDlg::ShowInt(int editId, int32_t value) {
  if (auto* e = Ctl<QLineEdit>(editId)) e->setText(QString::number(value));
}

bool CSystemDlg::Validate() {
  // Everything is gathered in a copy, and record is replaced only once each number has passed. A
  // bad entry therefore leaves the record as it was, even though directories were already read
  // into r.
  SystemDlgRecord r = record;
  for (const DirRow& row : kDirRows) r.*row.member = Ctl<QLineEdit>(row.edit)->text().toStdString();
  int count = 0;
  const IntEdit* ints = SystemDlgIntEdits(&count);
  for (int i = 0; i < count; ++i) {
    auto* edit = Ctl<QLineEdit>(ints[i].id);
    const std::string text = edit->text().toStdString();
    // Entries marked ranged must also lie within lo and hi; the others only have to convert.
    const bool ok = ints[i].ranged
                        ? ExchangeIntInRange(text, ints[i].lo, ints[i].hi, &(r.*ints[i].member))
                        : ExchangeInt(text, &(r.*ints[i].member));
    if (!ok) {
      // The first number that fails gets the focus with its text selected, so typing replaces it;
      // later fields are not looked at.
      edit->setFocus();
      edit->selectAll();
      return false;
    }
  }
  for (const CheckRow& row : kCheckRows) r.*row.member = Ctl<QCheckBox>(row.id)->isChecked();
  record = r;
  return true;
}

void ShowSystemDialog() {
  // Playback is stopped before the record is filled and stays stopped however the dialog ends.
  EngineStopPlay();
  CSystemDlg d(FillSystemDlg());
  if (RunModal(d) == kIdOk) ApplySystemDlg(d.record);
}

CUndoOptionsDlg::CUndoOptionsDlg(const UndoDlgRecord& r, QWidget* parent)
    : SmallDialog("Undo Options", parent), record(r) {
  BeginGroup("Virtual")->setObjectName("virtual");
  AddEdit(177, "Undo Depth:")->setText(QString::number(record.levels));
  AddCheck(175, "Undo enabled")->setChecked(record.vipUndo);
  EndGroup();
  // The undo copy of the physical projects, one switch per kind: without
  // them a user could never reach it.
  BeginGroup("HD-Projects")->setObjectName("hd");
  AddCheck(176, "Undo enabled")->setChecked(record.hdUndo);
  EndGroup();
  BeginGroup("RAM-Projects")->setObjectName("ram");
  AddCheck(178, "Undo enabled")->setChecked(record.ramUndo);
  EndGroup();
  AddClosing(kIdOk, "OK");
  AddClosing(kIdCancel, "Cancel");
  AddClosing(57670, "&Help")->setEnabled(false);
  // This dialog writes in the font the user chose for the program.
  if (std::optional<QFont> font = UserQFont()) setFont(*font);
}

// The depth is checked first, with 1 and 100 as limits: 250 ends here with false and record
// unchanged. The switches cannot fail, so they are read afterwards, and record is replaced in one
// step.
bool CUndoOptionsDlg::Validate() {
  UndoDlgRecord r = record;
  if (!ExchangeIntInRange(Ctl<QLineEdit>(177)->text().toStdString(), 1, 100, &r.levels)) return false;
  r.vipUndo = Ctl<QCheckBox>(175)->isChecked();
  r.hdUndo = Ctl<QCheckBox>(176)->isChecked();
  r.ramUndo = Ctl<QCheckBox>(178)->isChecked();
  record = r;
  return true;
}

void ShowUndoOptions() {
  CUndoOptionsDlg d(FillUndoDlg());
  // The dialog edits its own copy; the settings are touched only here, after OK.
  if (RunModal(d) == kIdOk) ApplyUndoDlg(d.record);
}

CDitherDlg::CDitherDlg(QWidget* parent) : SmallDialog("Dithering Options", parent) {
  auto* group = new QButtonGroup(this);
  AddRadio(324, "No Dithering , math. rounding of sample value", group);
  AddRadio(325, "Dithering with linear spread noise", group);
  AddRadio(327, "Dithering with triangular spread noise", group);
  AddEdit(102, "Dithering Depth in Bits (0.01 ... 16.0)", 9);
  AddClosing(kIdOk, "OK");
  AddClosing(kIdCancel, "Cancel");
  AddClosing(57670, "&Help")->setEnabled(false);
  // Has to come last, as it looks up the edit and the radio buttons made above.
  OnExpose();
}

// Loads the controls from TheSettings, so anything entered but not yet applied is overwritten.
// Mode n belongs to the n-th entry of ids: mode 2 ticks 325 and clears 324 and 327.
void CDitherDlg::OnExpose() {
  auto* edit = Ctl<QLineEdit>(102);
  edit->setText(QString::fromStdString(DitherDepthText(TheSettings.DitherBits)));
  edit->setModified(false);
  const int ids[] = {324, 325, 327};
  const int mode = static_cast<int>(TheSettings.DitherFlags);
  for (int i = 0; i < 3; ++i) {
    // Exactly the current mode's button: none for a mode the dialog lacks.
    auto* radio = Ctl<QRadioButton>(ids[i]);
    // An exclusive group refuses to untick its checked button. Without lifting that for the
    // moment, mode 0 would leave an old choice standing.
    radio->group()->setExclusive(false);
    radio->setChecked(mode == i + 1);
    radio->group()->setExclusive(true);
  }
}

// Unlike the other dialogs here, this one keeps no record: it applies the choice itself and
// accepts any input. The depth goes on as text, cut to 9 characters, and ticked follows the same
// button order as OnExpose.
bool CDitherDlg::Validate() {
  DitherChoice c;
  c.depthText = Ctl<QLineEdit>(102)->text().left(9).toStdString();
  const int ids[] = {324, 325, 327};
  for (int i = 0; i < 3; ++i) c.ticked[i] = Ctl<QRadioButton>(ids[i])->isChecked();
  ApplyDitherChoice(c);
  return true;
}

void ShowDitherOptions() {
  CDitherDlg d;
  // The result is not needed, since Validate has already applied the choice.
  RunModal(d);
}
