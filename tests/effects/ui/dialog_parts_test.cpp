// The field every effects dialog reads on OK: a number in its range passes,
// anything else is said with the one message of its kind and the field is
// left selected for the user to retype.
#include "effects/ui/dialog_parts.h"

#include <QDialog>
#include <QLineEdit>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/effects/ui/dialog_steps.h"
#include "tests/support/core_fixture.h"

namespace {

class DialogPartsTest : public CoreTest {
 protected:
  void SetUp() override {
    dialog_steps::EnsureQtApp();
    CoreTest::SetUp();
    dialog_ = std::make_unique<QDialog>();
    edit_ = new QLineEdit(dialog_.get());
    other_ = new QLineEdit(dialog_.get());
    other_->setFocus();
  }
  // The message said (empty when none), and whether the field was left
  // selected with the focus.
  void ExpectRead(bool read, const std::string& said) {
    SCOPED_TRACE(edit_->text().toStdString());
    ASSERT_EQ(ui->shown.size(), said.empty() ? 0u : 1u);
    if (!said.empty()) EXPECT_EQ(ui->shown[0].text, said);
    EXPECT_EQ(dialog_->focusWidget() == edit_, !read);
    EXPECT_EQ(edit_->selectedText(), read ? QString() : edit_->text());
    ui->shown.clear();
  }
  std::unique_ptr<QDialog> dialog_;
  QLineEdit* edit_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(DialogPartsTest, AWholeNumberIsTakenOnlyInsideItsRange) {
  const struct {
    const char* text;
    bool read;
    int32_t value;
    const char* said;
  } cases[] = {
      {"250", true, 250, ""},
      {" -20 ", true, -20, ""},
      {"-21", false, 0, "Please enter an integer between -20 and 300."},
      {"301", false, 0, "Please enter an integer between -20 and 300."},
      {"12.5", false, 0, "Please enter an integer."},
      {"abc", false, 0, "Please enter an integer."},
  };
  for (const auto& c : cases) {
    edit_->setText(c.text);
    other_->setFocus();
    int32_t value = 0;
    EXPECT_EQ(ReadIntField(edit_, -20, 300, &value), c.read) << c.text;
    if (c.read) EXPECT_EQ(value, c.value) << c.text;
    ExpectRead(c.read, c.said);
  }
}

TEST_F(DialogPartsTest, ADecimalNumberIsTakenOnlyInsideItsRange) {
  const struct {
    const char* text;
    bool read;
    double value;
    const char* said;
  } cases[] = {
      {"12.5", true, 12.5, ""},
      {"400", true, 400.0, ""},
      {"400.5", false, 0, "Please enter a number between 0 and 400."},
      {"nan", false, 0, "Please enter a number."},
      {"", false, 0, "Please enter a number."},
  };
  for (const auto& c : cases) {
    edit_->setText(c.text);
    other_->setFocus();
    double value = 0.0;
    EXPECT_EQ(ReadRealField(edit_, 0.0, 400.0, &value), c.read) << c.text;
    if (c.read) EXPECT_EQ(value, c.value) << c.text;
    ExpectRead(c.read, c.said);
  }
}

}  // namespace
