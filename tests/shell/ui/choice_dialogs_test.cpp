// The format dialogs clicked as a user does: what OK gives back, that Cancel
// gives nothing, that the current column of Save in new Format and the hidden
// controls cannot change their members, and the import word the clicks make.
#include "shell/ui/choice_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "model/soundfile/formatchoice.h"
#include "tests/support/modal_guard.h"

namespace {

QRadioButton* Radio(QDialog* d, const QString& text, int nth = 0) {
  for (QRadioButton* r : d->findChildren<QRadioButton*>())
    if (r->text() == text && nth-- == 0) return r;
  return nullptr;
}

// A click on the button's indicator (a radio wider than its label takes no
// click at its middle).
void Click(QRadioButton* r) {
  ASSERT_NE(r, nullptr);
  QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
}

void Press(QDialog* d, QDialogButtonBox::StandardButton which) {
  QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

// Runs the dialog and acts on it once it shows; what it gave back.
std::optional<std::vector<int>> RunWith(int id, std::vector<int> members, std::function<void(QDialog*)> act) {
  const ModalAnswerer answering;
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    act(d);
  });
  return RunChoiceDialogWindow(nullptr, ChoiceDialogRequest{id, std::move(members)});
}

TEST(ChoiceDialogs, EachGivesBackWhatOkLeftAndNothingOnCancel) {
  struct Row {
    const char* what;
    int id;
    std::vector<int> in;
    std::function<void(QDialog*)> clicks;
    std::vector<int> out;
  };
  const std::vector<Row> rows = {
      {"import", 156, {0, 0, 0},
       [](QDialog* d) {
         Click(Radio(d, "8 Bit  ( -128...127 )"));
         Click(Radio(d, "Stereo"));
         Click(Radio(d, "RAM"));
       },
       {3, 1, 1}},
      {"bits", 125, {15}, [](QDialog* d) { Click(Radio(d, "12")); }, {11}},
      {"byte order", 157, {0},
       [](QDialog* d) { Click(Radio(d, "Big Endian ( Amiga, Mac, Atari )")); }, {1}},
      {"sign", 1537, {0}, [](QDialog* d) { Click(Radio(d, "-128...127")); }, {1}},
      // The new column: stereo on HD; the current column stays as given.
      {"save in format", 147, {1, 0, 1, 0, 0, 0},
       [](QDialog* d) {
         Click(Radio(d, "1 Stereo-Sample", 1));
         Click(Radio(d, "HD", 1));
         // Clicks on the current column do nothing.
         Click(Radio(d, "L & R (2 Mono-Samples)", 0));
         Click(Radio(d, "HD", 0));
       },
       {1, 2, 1, 0, 1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto clicked = RunWith(row.id, row.in, [&](QDialog* d) {
      row.clicks(d);
      Press(d, QDialogButtonBox::Ok);
    });
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(*clicked, row.out);
    const auto cancelled = RunWith(row.id, row.in, [&](QDialog* d) {
      row.clicks(d);
      Press(d, QDialogButtonBox::Cancel);
    });
    EXPECT_FALSE(cancelled.has_value());
  }
}

TEST(ChoiceDialogs, HiddenAndCurrentControlsAreNotOffered) {
  RunWith(125, {15}, [](QDialog* d) {
    ASSERT_NE(Radio(d, "16"), nullptr);
    EXPECT_TRUE(Radio(d, "16")->isChecked());
    EXPECT_TRUE(Radio(d, "Float")->isHidden());
    Press(d, QDialogButtonBox::Cancel);
  });
  RunWith(147, {0, 2, 0, 2, 1, 1}, [](QDialog* d) {
    for (QCheckBox* box : d->findChildren<QCheckBox*>()) EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(Radio(d, "1 Stereo-Sample", 0)->isEnabled());
    EXPECT_TRUE(Radio(d, "1 Stereo-Sample", 0)->isChecked());
    EXPECT_TRUE(Radio(d, "1 Stereo-Sample", 1)->isEnabled());
    Press(d, QDialogButtonBox::Cancel);
  });
  // An unknown dialog or a wrong member count shows nothing.
  EXPECT_FALSE(RunChoiceDialogWindow(nullptr, ChoiceDialogRequest{999, {0}}).has_value());
  EXPECT_FALSE(RunChoiceDialogWindow(nullptr, ChoiceDialogRequest{156, {0}}).has_value());
}

// The services of the program for the import word: the dialog through them.
struct DialogUi final : UiServices {
  std::optional<std::vector<int>> RunChoiceDialog(const ChoiceDialogRequest& request) override {
    return RunChoiceDialogWindow(nullptr, request);
  }
};

TEST(ChoiceDialogs, EightBitSignedStereoRamMakesTheImportWord) {
  DialogUi ui;
  SetUiServices(&ui);
  ImportFormatWord = 0;
  const ModalAnswerer answering;
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    Click(Radio(d, "8 Bit  ( -128...127 )"));
    Click(Radio(d, "Stereo"));
    Click(Radio(d, "RAM"));
    Press(d, QDialogButtonBox::Ok);
  });
  EXPECT_EQ(AskImportFormat(), 0xC003);
  EXPECT_EQ(ImportFormatWord, 0xC003);
  SetUiServices(nullptr);
  ImportFormatWord = 0;
}

}  // namespace
