/*
 * Tests the 8-bit picture class and the picture button that draws with it, through simulated mouse
 * events, posted notifications and single pixels. The fixture puts one button on a parent widget
 * that records each notification as a pair of id and code. Make gives the button id 42, its
 * pictures and its flags, and has to run before a test relies on them. Notifications are queued,
 * so a test reads them through Posted, which delivers them first and then empties the record.
 */
#include "shell/ui/dib_button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/ui/dib.h"

namespace {

TEST(DibTest, BlankLoadedAndPaintedPictures) {
  CDIB dib;
  ASSERT_EQ(dib.Width(), 16);
  ASSERT_EQ(dib.Height(), 16);
  EXPECT_EQ(dib.Image().format(), QImage::Format_Indexed8);
  EXPECT_EQ(dib.Image().colorTable().size(), 256);
  // In this blank picture's table the index and the grey level agree, and its pixels read back as
  // black.
  EXPECT_EQ(dib.Image().colorTable()[77], qRgb(77, 77, 77));
  EXPECT_EQ(dib.Image().pixel(5, 5), qRgb(0, 0, 0));
  ASSERT_TRUE(dib.Load(288));
  const QImage loaded = dib.Image();
  EXPECT_EQ(dib.Width(), 32);
  // A picture the program does not have: false, nothing changed.
  EXPECT_FALSE(dib.Load(4711));
  EXPECT_EQ(dib.Image(), loaded);
  // 32 × 32 painted at (1, 1) covers 1..32 both ways.
  ASSERT_TRUE(dib.Create(32, 32));
  // The canvas is larger than the picture, so white pixels at (0, 0) and (33, 33) show that
  // painting begins at the offset and ends at 1 + 32 - 1 = 32.
  QImage canvas(40, 40, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  dib.Paint(p, 1, 1);
  p.end();
  EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(32, 32), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(33, 33), qRgb(255, 255, 255));
}

// The parent the button posts to.
class Parent : public QWidget {
 public:
  std::vector<std::pair<int, int>> commands;
  bool event(QEvent* e) override {
    // The type check makes the cast below valid. Other events must go on to QWidget, or the parent
    // would not be shown and painted normally.
    if (e->type() == DibButtonCommand::EventType()) {
      auto* c = static_cast<DibButtonCommand*>(e);
      commands.push_back({c->id, c->code});
      return true;
    }
    return QWidget::event(e);
  }
};

class DibButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(100, 60);
    button = new CDibButton(&parent, "Mute");
    button->move(10, 10);
    parent.show();
  }
  // A pressed value of 0 gives the button no second picture; it then makes the pressed look from
  // the normal one.
  void Make(int flags, int pressed = 289) {
    button->Setup({42, 288, pressed, QString(), flags});
    QApplication::processEvents();
  }
  // Returns what arrived since the last call, in order, so each expectation covers just the action
  // before it.
  std::vector<std::pair<int, int>> Posted() {
    QApplication::processEvents();  // the notifications are queued
    auto out = parent.commands;
    parent.commands.clear();
    return out;
  }
  // Sends the double-click event alone, without the presses and releases QTest::mouseDClick adds,
  // so the code it posts can be checked before the release follows.
  void DoubleClick(QPoint at) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, button->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &dbl);
  }
  Parent parent;
  CDibButton* button = nullptr;
  // Both points are in button coordinates. At 32 × 20 the button ends at x = 31, so x = 50 lies
  // outside it.
  const QPoint inside{5, 5};
  const QPoint outside{50, 5};
};

using Cmds = std::vector<std::pair<int, int>>;

TEST_F(DibButtonTest, ToggleFlipsOnlyWhenReleasedInsideAndDoubleClickSendsFiveThenZero) {
  Make(DIBBUTTON_TOGGLE | DIBBUTTON_PICTURE_SIZE);
  EXPECT_EQ(button->size(), QSize(32, 20));
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(button->DrawnPressed());
  // Letting go outside cancels the press: the check stays 0, the drawing goes back up and nothing
  // is posted.
  QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
  EXPECT_EQ(button->GetCheck(), 0);
  EXPECT_FALSE(button->DrawnPressed());
  EXPECT_EQ(Posted(), Cmds{});
  DoubleClick(inside);
  EXPECT_EQ(Posted(), (Cmds{{42, 5}}));
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button->GetCheck(), 1);
  EXPECT_EQ(button->OnGetCheckMessage(), 1);
  EXPECT_EQ(Posted(), (Cmds{{42, 0}}));
  // BM_SETCHECK takes 0 and 1 only.
  EXPECT_EQ(button->OnSetCheckMessage(2), 0);
  EXPECT_EQ(button->GetCheck(), 1);
  button->OnSetCheckMessage(0);
  EXPECT_EQ(button->GetCheck(), 0);
}

TEST_F(DibButtonTest, PushButtonIgnoresChecksAndRightClickOnlyNotifies) {
  Make(DIBBUTTON_PICTURE_SIZE);
  button->SetCheck(1);
  // A button without the toggle flag reports -1 here, while the message form below reports 0.
  EXPECT_EQ(button->GetCheck(), -1);
  EXPECT_EQ(button->OnGetCheckMessage(), 0);
  EXPECT_FALSE(button->DrawnPressed());
  const QImage before = button->grab().toImage();
  QTest::mousePress(button, Qt::RightButton, {}, inside);
  QTest::mouseRelease(button, Qt::RightButton, {}, inside);
  EXPECT_EQ(Posted(), (Cmds{{42, 2}}));
  EXPECT_EQ(button->grab().toImage(), before);
  QTest::mouseClick(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(Posted(), (Cmds{{42, 0}}));
  EXPECT_FALSE(button->DrawnPressed());
}

TEST_F(DibButtonTest, ASinglePicturePressedSitsOnePixelInInASunkenEdge) {
  Make(DIBBUTTON_PICTURE_SIZE, 0);
  CDIB picture;
  ASSERT_TRUE(picture.Load(288));
  const QImage normal = picture.Image().convertToFormat(QImage::Format_RGB32);
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  // The pixels are read while the button is held. The picture moves by (1, 1), so (10, 8) shows
  // the picture's (9, 7); after the release (10, 8) shows (10, 8) again.
  const QImage& shown = button->Buffer();
  EXPECT_EQ(shown.pixel(1, 1), normal.pixel(0, 0));
  EXPECT_EQ(shown.pixel(10, 8), normal.pixel(9, 7));
  EXPECT_EQ(shown.pixel(5, 0), qRgb(0x80, 0x80, 0x80));  // the dark top edge
  EXPECT_EQ(shown.pixel(5, 19), qRgb(255, 255, 255));    // the light bottom edge
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button->Buffer().pixel(10, 8), normal.pixel(10, 8));
}

TEST_F(DibButtonTest, LabelFromTheControlsTextOrSetTextIsDrawnDark) {
  // Counts the buffer's pixels with a grey value below 50. The picture alone gives 0, so the dark
  // pixels counted later come from the label, and the shorter "M" gives fewer than "Mute".
  auto black = [this] {
    button->grab();  // paints
    int n = 0;
    const QImage& b = button->Buffer();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) n += qGray(b.pixel(x, y)) < 50;
    return n;
  };
  button->resize(60, 24);
  button->Setup({42, 288, 0, QString(), 0});
  EXPECT_EQ(black(), 0);  // no label without flag 2
  button->Setup({42, 288, 0, QString(), DIBBUTTON_LABEL_FROM_TEXT});
  const int mute = black();
  EXPECT_GT(mute, 0);
  EXPECT_EQ(button->OnSetText("M"), 1);
  EXPECT_LT(black(), mute);
}

}  // namespace
