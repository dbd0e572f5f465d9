// Memory Survey and System Information.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "model/project/projekt.h"
#include "shell/diagnostics.h"
#include "shell/ui/shell_dialogs.h"

namespace {

// Fills labels by id and passes over a field whose id has no label in this dialog, so the field
// list may hold more ids than the dialog has rows.
void ShowFields(SmallDialog& d, const std::vector<DialogField>& fields) {
  for (const DialogField& f : fields)
    if (auto* label = d.Ctl<QLabel>(f.id)) label->setText(QString::fromStdString(f.text));
}

// The caption is found by its object name, the value's IdName followed by "label". This works only
// on rows that already exist, so it runs after the AddStatic calls.
void HideUnused(SmallDialog& d) {
  for (int id : kHiddenDiagnosticIds) {
    if (auto* value = d.Ctl<QLabel>(id)) value->hide();
    if (auto* caption = d.findChild<QLabel*>(SmallDialog::IdName(id) + "label")) caption->hide();
  }
}

// Expects list 226 to be in the dialog already; both constructors add it first.
void FillDrives(SmallDialog& d) {
  auto* list = d.Ctl<QListWidget>(226);
  for (const std::string& line : MachineDriveLines()) list->addItem(QString::fromStdString(line));
}

}  // namespace

CMemorySurveyDlg::CMemorySurveyDlg(QWidget* parent) : SmallDialog("Memory Survey", parent) {
  const struct {
    const char* label;
    int id;
  } rows[] = {{"Base", 206},        {"PLE", 207},          {"PLE Pool", 209},   {"BE", 218},
              {"BE POOL", 219},     {"PE", 208},           {"Pages", 213},      {"PI", 211},
              {"SI", 210},          {"FSI", 220},          {"Pointer", 212},    {"Blocks", 214},
              {"Temporär", 215},    {"Buffer", 216},       {"wHdr/inst", 223},  {"Summe", 217},
              {"Open Files:", 221}, {"System Memory:", 222}, {"Number Tasks:", 224},
              {"Resources:", 225}};
  for (const auto& r : rows) AddStatic(r.id, QString::fromUtf8(r.label));
  AddList(226, QString(), false);
  AddClosing(kIdOk, "More");
  // The three fill steps look controls up by id, so they come after every row and the list have
  // been added.
  ShowFields(*this, MemorySurveyFields());
  HideUnused(*this);
  FillDrives(*this);
}

CSystemInfoDlg::CSystemInfoDlg(QWidget* parent) : SmallDialog("System Information", parent) {
  const struct {
    const char* label;
    int id;
  } rows[] = {{"Tessaroven:", 217},     {"System memory:", 222}, {"Open files:", 221},
              {"Date / Time:", 223},    {"Number of tasks:", 224}, {"Resources:", 225}};
  for (const auto& r : rows) AddStatic(r.id, r.label);
  AddList(226, QString(), false);
  AddStatic(322, QString());
  AddClosing(kIdOk, "Continue");
  // The time is taken once, while the dialog is built, and nothing here refreshes it while the
  // dialog is open.
  ShowFields(*this, SystemInfoFields(std::time(nullptr)));
  HideUnused(*this);
  FillDrives(*this);
}

void ShowMemorySurvey() {
  // The check reports what it finds before the survey shows.
  CheckAllProjekts();
  // The constructor reads the figures, so building the dialog after the check makes it show the
  // state the check left behind.
  CMemorySurveyDlg d;
  RunModal(d);
}

void ShowSystemInformation() {
  CSystemInfoDlg d;
  RunModal(d);
}
