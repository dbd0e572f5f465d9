// The oscillograph window: modeless (1679) on what plays, modal (150) on the
// record input; the picture is drawn into a back buffer in the settings'
// colours as each buffer comes back.
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

#include "engine/transport/oscillograph.h"
#include "engine/transport/oscillograph_monitor.h"
#include "engine/ui/osci_image_canvas.h"
#include "engine/ui/transport_windows.h"
#include "engine/ui/transport_windows_internal.h"
#include "engine/playunit.h"

namespace {

class COscillographDlg;
COscillographDlg* g_osci = nullptr;      // the modeless window
COscillographDlg* g_osciShown = nullptr;  // the window whose picture shows (either form)

class COscillographDlg final : public QDialog {
 public:
  explicit COscillographDlg(QWidget* parent, bool modeless) : QDialog(parent), modeless_(modeless) {
    setObjectName(modeless ? "Oscillograph" : "OscillographMonitor");
    setWindowTitle("Oscillograph / Phase Correlator");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    if (modeless) setAttribute(Qt::WA_DeleteOnClose);
    auto* row = new QHBoxLayout;
    auto* top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addStretch(1);
    phase_ = Box(238, "Phase Correl.", row);
    bold_ = Box(237, "Bold", row);
    grid_ = Box(236, "Grid", row);
    lines_ = Box(239, "Lines", row);
    lines_->hide();
    connect(phase_, &QCheckBox::clicked, this, [this](bool on) {
      Osci.phase = on ? 1 : 0;
      Repaint();
    });
    connect(bold_, &QCheckBox::clicked, this, [this] {
      Osci.lineWidth = Osci.lineWidth == 1 ? 2 : 1;
      Repaint();
    });
    connect(grid_, &QCheckBox::clicked, this, [this] {
      Osci.grid = Osci.grid == 1 ? 0 : 1;
      Osci.traceState = 0;
      Repaint();
    });
    connect(lines_, &QCheckBox::clicked, this, [this] {
      Osci.lines = Osci.lines ? 0 : 1;
      Osci.traceState = 0;
      Repaint();
    });
    resize(400, 300);
    if (modeless) g_osci = this;
    g_osciShown = this;
  }
  ~COscillographDlg() override {
    monitor_.reset();
    if (g_osci == this) g_osci = nullptr;
    if (g_osciShown == this) g_osciShown = nullptr;
  }
  const QImage& Picture() const { return canvas_.image; }
  void Feed(const int16_t* data, int32_t frames) {
    DrawOscillographBuffer(canvas_, data, frames, kOsciPlayValues / 2);
    update();
  }
  // A colour of the settings changed: the picture starts again in it.
  void Restart() {
    Osci.traceState = 0;
    Repaint();
  }
  int RunModal() {
    monitor_ = std::make_unique<OscillographMonitor>(canvas_, [this] { update(); });
    return exec();
  }

 protected:
  bool event(QEvent* e) override {
    // The window stays on top of the program's windows, but never over a
    // modal question, which would look like a hang: while one blocks it,
    // it stands among the other windows.
    if ((e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) && windowHandle())
      windowHandle()->setFlag(Qt::WindowStaysOnTopHint, e->type() == QEvent::WindowUnblocked);
    return QDialog::event(e);
  }
  void showEvent(QShowEvent* e) override {
    // Every showing starts thin and without a grid.
    Osci.lineWidth = 1;
    Osci.grid = 0;
    bold_->setChecked(false);
    grid_->setChecked(false);
    QDialog::showEvent(e);
    if (!modeless_ && monitor_) monitor_->Open();
  }
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    Repaint();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, canvas_.image);
  }
  void done(int r) override {
    if (monitor_) monitor_->Close();
    if (r == QDialog::Accepted) Osci.traceState = 0;
    QDialog::done(r);
    // Escape or Enter end the modeless window as its close does: a hidden
    // window would still be fed.
    if (modeless_) {
      if (g_osci == this) g_osci = nullptr;
      deleteLater();
    }
  }

 private:
  QCheckBox* Box(int id, const char* text, QHBoxLayout* row) {
    auto* b = new QCheckBox(text, this);
    b->setObjectName(QString("c%1").arg(id));
    row->addWidget(b);
    return b;
  }
  void Repaint() {
    phase_->setChecked(Osci.phase != 0);
    if (canvas_.image.size() != size()) canvas_.image = QImage(size(), QImage::Format_RGB32);
    canvas_.image.fill(palette().window().color());
    PaintOscillograph(canvas_, width(), height());
    update();
  }

  bool modeless_;
  OsciImageCanvas canvas_;
  std::unique_ptr<OscillographMonitor> monitor_;
  QCheckBox* phase_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* grid_ = nullptr;
  QCheckBox* lines_ = nullptr;
};

}  // namespace

void OpenOscillographWindowNow() {
  Osci.modeless = 1;
  Osci.phase = 1;
  if (g_osci) return;
  auto* w = new COscillographDlg(FrameWindow(), true);
  w->show();
}

void DrawOscillographFeed(const int16_t* data, int32_t frames) {
  if (g_osci) g_osci->Feed(data, frames);
}

void RepaintOscillographNow() {
  if (g_osciShown) g_osciShown->Restart();
}

void RunOscillographMonitor(QWidget* parent) {
  Osci.modeless = 0;
  COscillographDlg dialog(parent, false);
  dialog.RunModal();
}

QWidget* OscillographWindow() { return g_osci; }
const QImage* OscillographPicture() { return g_osciShown ? &g_osciShown->Picture() : nullptr; }
