/*
 * Checks the pictures on the tool bar buttons, first without an icon theme and then with a small
 * theme written to a temporary folder. The theme has to be in place before the frame is built, so
 * the fixture calls the virtual PrepareTheme ahead of the base set-up, and the themed fixture only
 * overrides that step. Qt keeps the theme path and name for the whole process; both are saved
 * first and put back once the frame is gone. Icons are compared as images of one size and format.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolBar>
#include <set>

#include "res/menus.h"
#include "shell/ui/main_window.h"
#include "shell/ui/toolbar_icons.h"
#include "tests/shell/ui/ui_fixture.h"

namespace {

// One fixed size and pixel format make two icons comparable with ==, which would also fail on a
// difference in format alone, and give each pixel an alpha value to read.
QImage Picture(const QIcon& icon) {
  return icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Builds the frame with the theme set up by the test before it.
class ToolBarIconTest : public FrameTest {
 protected:
  void SetUp() override {
    savedPaths_ = QIcon::themeSearchPaths();
    savedTheme_ = QIcon::themeName();
    PrepareTheme();
    FrameTest::SetUp();
  }
  void TearDown() override {
    FrameTest::TearDown();
    QIcon::setThemeSearchPaths(savedPaths_);
    QIcon::setThemeName(savedTheme_);
  }
  virtual void PrepareTheme() {
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QString());
  }
  // Separators are actions of the bar as well, but have no icon or command, so they are left out.
  std::vector<QAction*> Buttons(int barId) {
    std::vector<QAction*> out;
    for (QAction* a : frame->Bar(barId)->actions())
      if (!a->isSeparator()) out.push_back(a);
    return out;
  }

 private:
  QStringList savedPaths_;
  QString savedTheme_;
};

TEST_F(ToolBarIconTest, EveryButtonShowsItsOwnDistinctPictureWithoutATheme) {
  // Room for five bars of 34 buttons each, 748 by 110 pixels. The painter clips whatever falls
  // outside, so a longer bar would only be cut off in the saved picture.
  QImage sheet(22 * 34, 22 * 5, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  int row = 0;
  for (const ToolBarDef& def : ToolBars()) {
    std::vector<QAction*> buttons = Buttons(def.barId);
    ASSERT_FALSE(buttons.empty()) << def.title;
    // Starts empty for each bar: pictures must differ within one bar, while two bars may show the
    // same one.
    std::vector<QImage> seen;
    int column = 0;
    for (QAction* a : buttons) {
      const int id = a->data().toInt();
      SCOPED_TRACE(ToolButtonName(id));
      EXPECT_EQ(a->toolTip().toStdString(), ToolButtonName(id));
      ASSERT_FALSE(a->icon().isNull());
      EXPECT_FALSE(OwnToolButtonPath(id).isEmpty());
      const QImage img = Picture(a->icon());
      ASSERT_EQ(img.size(), QSize(22, 22));
      // The picture is the compiled-in one, and it draws something.
      EXPECT_EQ(img, Picture(OwnToolButtonIcon(id)));
      // Counts the pixels that are not fully transparent. More than 20 of the 484 are needed, so
      // an empty picture fails.
      int inked = 0;
      for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) inked += qAlpha(img.pixel(x, y)) > 0;
      EXPECT_GT(inked, 20);
      for (const QImage& other : seen) EXPECT_NE(img, other) << "shared within " << def.title;
      seen.push_back(img);
      QPainter(&sheet).drawImage(column++ * 22, row * 22, img);
    }
    ++row;
  }
  // A sheet of all pictures to look at by eye.
  sheet.save(QStringLiteral(TESS_TEST_OUTPUT_DIR "/toolbar_pictures.png"));
  frame->Bar(59398)->show();
  QApplication::processEvents();
  frame->grab().save(QStringLiteral(TESS_TEST_OUTPUT_DIR "/toolbars.png"));
}

TEST_F(ToolBarIconTest, TheProjectWindowsIconIsTheNewVipPicture) {
  EXPECT_EQ(Picture(ToolButtonIcon(32907)), Picture(OwnToolButtonIcon(32907)));
  // An id without a picture yields a null icon, not a placeholder.
  EXPECT_TRUE(ToolButtonIcon(4711).isNull());
}

// A theme that has only media-playback-start: that button takes it, the
// others keep their own pictures.
class ThemedToolBarIconTest : public ToolBarIconTest {
 protected:
  void PrepareTheme() override {
    ASSERT_TRUE(themeDir_.isValid());
    const QString root = themeDir_.path() + "/tess-test";
    ASSERT_TRUE(QDir().mkpath(root + "/22x22/actions"));
    // Qt finds a theme through its index.theme, which must name the folder and the icon size. The
    // file is closed and the picture saved before the theme is selected, so that Qt finds both on
    // disk.
    QFile index(root + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=tess-test\nDirectories=22x22/actions\n\n"
                "[22x22/actions]\nSize=22\nType=Fixed\n");
    index.close();
    QImage green(22, 22, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(root + "/22x22/actions/media-playback-start.png"));
    QIcon::setThemeSearchPaths({themeDir_.path()});
    QIcon::setThemeName("tess-test");
  }
  // Removes the folder when the fixture is destroyed, which is after TearDown has taken the frame
  // down and restored the old theme.
  QTemporaryDir themeDir_;
};

TEST_F(ThemedToolBarIconTest, AThemeIconReplacesTheOwnPictureOnlyWhereItExists) {
  QAction* play = nullptr;
  QAction* save = nullptr;
  for (QAction* a : Buttons(59392)) {
    if (a->data().toInt() == 102) play = a;
    if (a->data().toInt() == 57603) save = a;
  }
  ASSERT_TRUE(play && save);
  const QImage themed = Picture(play->icon());
  // The icon is stored at exactly the size asked for, so the centre pixel keeps its colour without
  // any scaling.
  EXPECT_EQ(QColor(themed.pixel(11, 11)), QColor(0, 200, 0));
  EXPECT_NE(themed, Picture(OwnToolButtonIcon(102)));
  EXPECT_EQ(Picture(save->icon()), Picture(OwnToolButtonIcon(57603)));
}

}  // namespace
