#include "shell/ui/choice_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

namespace {

// One member's controls: a radio group (the index of the button pressed,
// -1 for none) or a check box (0 or 1). hiddenFrom hides the buttons from
// that index on; a hidden or disabled control keeps the caller's value.
struct Control {
  int member;
  bool check;
  std::vector<const char*> labels;
  const char* box = nullptr;  // a group box of the control's own
  bool disabled = false;
  bool hidden = false;
  int hiddenFrom = -1;
};

// A column of controls under one group box title (or none).
struct Column {
  const char* title;
  std::vector<Control> controls;
};

struct Form {
  int id;
  const char* title;
  const char* text;
  int members;
  std::vector<Column> columns;
};

const std::vector<const char*> kLayouts = {"1 Mono-Sample", "L && R (2 Mono-Samples)", "1 Stereo-Sample"};

std::vector<const char*> BitLabels() {
  static const char* const kBits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                                      "15", "16", "Float"};
  return {std::begin(kBits), std::end(kBits)};
}

const Form* FindForm(int id) {
  // The current column of Save in new Format only shows what the project is;
  // the wave check boxes are not shown, so the wave flag passes through.
  static const std::vector<Form> forms = {
      {147, "Save in new Format", nullptr, 6,
       {{"Actual Format",
         {{2, true, {"Wave-Format"}, nullptr, true, true},
          {3, false, kLayouts, nullptr, true},
          {5, false, {"RAM", "HD"}, nullptr, true}}},
        {"New Format",
         {{0, true, {"Wave-Format"}, nullptr, false, true},
          {1, false, kLayouts},
          {4, false, {"RAM", "HD"}}}}}},
      {125, "Change Bit Resolution to", nullptr, 1, {{nullptr, {{0, false, BitLabels(), nullptr, false, false, 16}}}}},
      {156, "Import Format", "The selected file is not a wave file. You can select a format to import the file as dump",
       3,
       {{nullptr,
         {{0, false,
           {"16 Bit  Little Endian ( PC )", "16 Bit  Big Endian ( Amiga, Mac, Atari )", "8 Bit  ( 0...255 )",
            "8 Bit  ( -128...127 )"},
           "Bitresolution"},
          {1, false, {"Mono", "Stereo"}, "Track Number"},
          {2, false, {"HD", "RAM"}, "Project type"}}}}},
      {157, "Export Format", nullptr, 1,
       {{nullptr, {{0, false, {"Little Endian ( PC )", "Big Endian ( Amiga, Mac, Atari )"}}}}}},
      {1537, "Export Format", nullptr, 1, {{nullptr, {{0, false, {"0...255", "-128...127"}}}}}},
  };
  for (const Form& f : forms)
    if (f.id == id) return &f;
  return nullptr;
}

QString Label(const char* text) {
  // "&&" stands for one "&" in a label that has no shortcut.
  QString s = QString::fromUtf8(text);
  s.replace("&&", "&");
  return s;
}

}  // namespace

std::optional<std::vector<int>> RunChoiceDialogWindow(QWidget* parent, const ChoiceDialogRequest& request) {
  const Form* form = FindForm(request.dialogId);
  if (!form || static_cast<int>(request.members.size()) != form->members) return std::nullopt;
  QDialog dialog(parent);
  dialog.setObjectName(QString("choiceDialog%1").arg(form->id));
  dialog.setWindowTitle(form->title);
  auto* layout = new QVBoxLayout(&dialog);
  if (form->text) {
    auto* text = new QLabel(form->text);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns);
  struct Bound {
    const Control* control;
    QButtonGroup* group = nullptr;
    QCheckBox* box = nullptr;
  };
  std::vector<Bound> bound;
  for (const Column& column : form->columns) {
    QWidget* holder = column.title ? static_cast<QWidget*>(new QGroupBox(column.title)) : new QWidget;
    auto* inner = new QVBoxLayout(holder);
    columns->addWidget(holder);
    for (const Control& c : column.controls) {
      const int value = request.members[static_cast<size_t>(c.member)];
      Bound b{&c};
      QWidget* area = c.box ? static_cast<QWidget*>(new QGroupBox(c.box)) : nullptr;
      QVBoxLayout* place = area ? new QVBoxLayout(area) : inner;
      if (area) inner->addWidget(area);
      if (c.check) {
        b.box = new QCheckBox(Label(c.labels[0]));
        b.box->setChecked(value == 1);
        b.box->setVisible(!c.hidden);
        b.box->setEnabled(!c.disabled);
        if (!c.hidden) place->addWidget(b.box);
        else b.box->setParent(&dialog);
      } else {
        b.group = new QButtonGroup(&dialog);
        for (int i = 0; i < static_cast<int>(c.labels.size()); i++) {
          auto* radio = new QRadioButton(Label(c.labels[static_cast<size_t>(i)]));
          b.group->addButton(radio, i);
          radio->setChecked(i == value);
          radio->setEnabled(!c.disabled);
          place->addWidget(radio);
          if (c.hiddenFrom >= 0 && i >= c.hiddenFrom) radio->hide();
        }
      }
      bound.push_back(b);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> members = request.members;
  for (const Bound& b : bound) {
    // A control the user could not change gives back what it was given.
    if (b.control->disabled || b.control->hidden) continue;
    int& m = members[static_cast<size_t>(b.control->member)];
    m = b.box ? (b.box->isChecked() ? 1 : 0) : b.group->checkedId();
  }
  return members;
}
