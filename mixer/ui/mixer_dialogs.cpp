/*
 * Builds and runs two modal dialogs, one for track bouncing and one for a track's automation
 * controllers. Both take their starting values from a choice record or rules object, and write the
 * widgets' state back after OK before acting on it. The bounce choice is a local copy until then.
 * The controller dialog instead passes selections and renames to AutomationSettings as they
 * happen, so closing it must end in either Ok or Cancel on that object.
 */
#include "mixer/ui/mixer_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>

#include "engine/vip/bounce.h"
#include "mixer/controller_map.h"
#include "mixer/window_rules.h"
#include "model/project/projekt.h"

namespace {

QWidget* Parent() { return QApplication::activeWindow(); }

// An editable combo whose list is the automatable rows and whose edit field
// renames the row of its remembered selection.
class ControllerCombo final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> leaving;  // focus lost or list opened

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    if (leaving) leaving();
    QComboBox::focusOutEvent(e);
  }
  void showPopup() override {
    // Runs before the list opens, so the popup already shows the row under its current name.
    if (leaving) leaving();
    QComboBox::showPopup();
  }
};

}  // namespace

void RunTrackBouncingWindow(ProjektInfo* p) {
  TrackBounceChoice c = OpenTrackBounce(p);
  QDialog dialog(Parent());
  dialog.setObjectName("129");
  dialog.setWindowTitle("Trackbouncing: Parameter for HD-Project");
  auto* only = new QRadioButton("Only marked range", &dialog);
  only->setObjectName("tb_Range0");
  auto* complete = new QRadioButton("Complete Project", &dialog);
  complete->setObjectName("tb_Range1");
  (c.tb_Range == 1 ? complete : only)->setChecked(true);
  auto* maxAmp = new QCheckBox("Calculate maximum Amplitude ", &dialog);
  maxAmp->setObjectName("tb_MaxAmplitude");
  maxAmp->setChecked(c.tb_MaxAmplitude);
  auto* twoMono = new QCheckBox("Save in two mono files (L && R)", &dialog);
  twoMono->setObjectName("tb_TwoMono");
  twoMono->setChecked(c.tb_TwoMono);
  twoMono->setEnabled(c.twoMonoEnabled);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  for (QWidget* w : std::initializer_list<QWidget*>{only, complete, maxAmp, twoMono, buttons}) layout->addWidget(w);
  if (dialog.exec() != QDialog::Accepted) return;
  c.tb_Range = complete->isChecked() ? 1 : 0;
  c.tb_MaxAmplitude = maxAmp->isChecked();
  // While the box is disabled the stored choice is kept, and the bounce below gets 0 for it
  // whatever it holds.
  if (c.twoMonoEnabled) c.tb_TwoMono = twoMono->isChecked();
  // A refused choice ends the run without a bounce; the dialog is not shown again.
  if (!AcceptTrackBounce(p, c)) return;
  BounceProjekt(p, c.tb_Range == 1 ? 1 : 0, c.twoMonoEnabled && c.tb_TwoMono ? 1 : 0, 1, 1, 0);
}

void RunAutomationSettingsWindow(ProjektInfo* p, SampleInfo* t) {
  if (!p || !t) return;
  AutomationSettings rules;
  rules.Open(t);
  QDialog dialog(Parent());
  dialog.setObjectName("291");
  dialog.setWindowTitle("Automation Controller Settings");
  auto* grid = new QGridLayout(&dialog);
  std::array<ControllerCombo*, 6> combos{};
  std::array<QCheckBox*, 6> visible{}, active{};
  for (int k = 0; k < 6; k++) {
    grid->addWidget(new QLabel(QString("Curve %1").arg(k + 3), &dialog), k, 0);
    auto* combo = new ControllerCombo(&dialog);
    combo->setObjectName(QString::number(608 + 3 * k));
    combo->setEditable(true);
    // Enter in the edit field would otherwise add a row; here typing renames one.
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& name : rules.items) combo->addItem(QString::fromStdString(name));
    // Set after filling, because Qt makes the first item added to an empty list current.
    combo->setCurrentIndex(rules.selection[k]);
    if (rules.selection[k] < 0) combo->setEditText({});
    combos[k] = combo;
    visible[k] = new QCheckBox("Visible", &dialog);
    visible[k]->setObjectName(QString::number(609 + 3 * k));
    visible[k]->setChecked(rules.visible[k]);
    active[k] = new QCheckBox("Active", &dialog);
    active[k]->setObjectName(QString::number(610 + 3 * k));
    active[k]->setChecked(rules.active[k]);
    grid->addWidget(combo, k, 1);
    grid->addWidget(visible[k], k, 2);
    grid->addWidget(active[k], k, 3);
  }
  // Connected in a second pass, once all six combos exist and are filled, so set-up triggers none
  // of the handlers and each handler can reach the other combos.
  for (int k = 0; k < 6; k++) {
    ControllerCombo* combo = combos[k];
    // activated comes from a choice by the user, not from setCurrentIndex, so the code below can
    // restore an index without reporting a selection.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), &dialog,
                     [&rules, k](int index) { rules.SelectionChanged(k, index); });
    QObject::connect(combo, &QComboBox::editTextChanged, &dialog, [&rules, &combos, k](const QString& text) {
      const int32_t at = rules.selection[k];
      // Without a remembered row there is nothing to rename, and without focus the text was not
      // typed.
      if (at < 0 || !combos[k]->lineEdit()->hasFocus()) return;
      rules.EditChanged(k, text.toStdString());
      for (int other = 0; other < 6; other++) {
        if (other == k) continue;
        const QSignalBlocker quiet(combos[other]);
        // Every combo has its own copy of the list, so the new name goes to the other five. Index
        // and text are noted first so that each keeps its selection, and one without a row keeps
        // whatever text it showed.
        const int keep = combos[other]->currentIndex();
        const QString shown = combos[other]->currentText();
        combos[other]->setItemText(at, QString::fromStdString(rules.items[at]));
        combos[other]->setCurrentIndex(keep);
        if (keep < 0) combos[other]->setEditText(shown);
      }
    });
    // While typing, the edited combo's own list row is left behind; it catches up here from
    // rules.items, and the blocker keeps that from counting as another edit.
    combo->leaving = [&rules, combo, k] {
      const int32_t at = rules.selection[k];
      if (at < 0) return;
      const QSignalBlocker quiet(combo);
      combo->setItemText(at, QString::fromStdString(rules.items[at]));
      combo->setCurrentIndex(at);
    };
  }
  auto* global = new QGroupBox("Global Settings", &dialog);
  auto* send = new QCheckBox("Send automation data to the mixing console program", global);
  send->setObjectName("635");
  send->setChecked(rules.send);
  auto* receive = new QCheckBox("Receive automation data from the mixing console program", global);
  receive->setObjectName("636");
  receive->setChecked(rules.receive);
  auto* box = new QVBoxLayout(global);
  box->addWidget(send);
  box->addWidget(receive);
  grid->addWidget(global, 6, 0, 1, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  grid->addWidget(buttons, 7, 0, 1, 4);
  if (dialog.exec() != QDialog::Accepted) {
    rules.Cancel();
    return;
  }
  // Boxes are read only here, unlike the combos, whose changes rules already has.
  for (int k = 0; k < 6; k++) {
    rules.visible[k] = visible[k]->isChecked();
    rules.active[k] = active[k]->isChecked();
  }
  rules.send = send->isChecked();
  rules.receive = receive->isChecked();
  rules.Ok(p, t);
}
