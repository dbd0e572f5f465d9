// Printing a project window in the real program: Ctrl+P shows the print
// dialog, where a user without a printer prints to a PDF file; the file then
// holds the window's picture. Cancel prints nothing.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "model/project/projekt.h"
#include "shell/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

class PrintDriveTest : public FrameDriveTest {
 protected:
  PrintDriveTest() : FrameDriveTest("print_drive") {}
};

// The print dialog answered as a user without a printer answers it: "Print
// to File (PDF)" chosen, the file's name typed, then Print or Cancel.
std::function<bool(QDialog*)> PrintToFile(const std::string& path, bool print, bool* asked) {
  return [=](QDialog* d) {
    auto* printers = d->findChild<QComboBox*>("printers");
    if (!d->inherits("QPrintDialog") || !printers) return false;
    printers->setCurrentIndex(printers->count() - 1);
    EXPECT_TRUE(printers->currentText().contains("PDF")) << printers->currentText().toStdString();
    *asked = true;
    TypeOver(d->findChild<QLineEdit*>("filename"), path.c_str());
    auto* buttons = d->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    QTest::mouseClick(buttons->button(print ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    return true;
  };
}

int ColoursIn(const QImage& picture) {
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  return static_cast<int>(colours.size());
}

// The first picture of a PDF as Qt writes it (8-bit RGB, deflated), or a
// null image.
QImage FirstPictureIn(const QByteArray& pdf) {
  const qsizetype at = pdf.indexOf("/Subtype /Image");
  if (at < 0) return {};
  const auto number = [&](const char* key) {
    const qsizetype k = pdf.indexOf(key, at);
    return k < 0 ? 0 : pdf.mid(k + qstrlen(key)).split('\n').front().trimmed().toInt();
  };
  const int width = number("/Width"), height = number("/Height");
  const qsizetype dict = pdf.indexOf(">>", at);
  if (width <= 0 || height <= 0 || pdf.mid(at, dict - at).indexOf("/ColorSpace /DeviceRGB") < 0 ||
      pdf.mid(at, dict - at).indexOf("/FlateDecode") < 0)
    return {};
  const qsizetype begin = pdf.indexOf("stream\n", dict) + 7, end = pdf.indexOf("endstream", begin);
  // qUncompress wants the size it expects in front of the stream.
  const quint32 size = static_cast<quint32>(width) * static_cast<quint32>(height) * 3;
  QByteArray deflated;
  for (int shift : {24, 16, 8, 0}) deflated.append(static_cast<char>(size >> shift));
  deflated.append(pdf.mid(begin, end - begin));
  const QByteArray rgb = qUncompress(deflated);
  if (rgb.size() != static_cast<qsizetype>(size)) return {};
  return QImage(reinterpret_cast<const uchar*>(rgb.constData()), width, height, width * 3, QImage::Format_RGB888)
      .convertToFormat(QImage::Format_RGB32);
}

TEST_F(PrintDriveTest, CtrlPPrintsTheWindowsPictureToAPdfAndCancelPrintsNothing) {
  EXPECT_FALSE(frame->QueryCommandState(57607).Enabled());  // no window to print
  const std::string wave = WriteStereoWave16((home->Dir() / "take.wav").string(), 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 20000), static_cast<int16_t>(-(i % 7000))};
  });
  ProjektInfo* p = OpenDocumentFile(wave);
  ASSERT_NE(p, nullptr);
  QWidget* view = CMainFrame::WindowOf(p)->View();
  view->setFocus();
  EXPECT_TRUE(frame->QueryCommandState(57607).Enabled());

  User user;
  bool asked = false;
  const std::string cancelled = home->Work() + "cancelled.pdf";
  user.answer = PrintToFile(cancelled, false, &asked);
  QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(std::filesystem::exists(cancelled));

  const std::string printed = home->Work() + "take.pdf";
  asked = false;
  user.answer = PrintToFile(printed, true, &asked);
  QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(asked);
  QFile pdf(QString::fromStdString(printed));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The page holds the window's picture pixel for pixel: the wave drawn.
  const QImage window = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_GT(ColoursIn(window), 4);
  EXPECT_EQ(FirstPictureIn(bytes), window);
  EXPECT_TRUE(user.messages.empty()) << ::testing::PrintToString(user.messages);
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

}  // namespace
