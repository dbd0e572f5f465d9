/*
 * Shows a media device's pictures in a window and lets the user edit a media link in a dialog.
 * Each media window polls its device's clock and fetches the picture when it paints; a map from
 * device to window, shared by the functions here, finds it again for showing, closing and reading.
 * The dialog keeps no link data of its own: each edit goes to the rules object, and the controls
 * are then read back from it. InstallVideoDialogs hands the functions to the video code and must
 * run before that code can open either window.
 */
#include "engine/ui/video_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <map>

#include "engine/video/install.h"
#include "engine/video/link.h"
#include "engine/video/link_dialog.h"
#include "platform/media/media.h"

namespace {

// ---- the media window

class MediaWindow : public QWidget {
 public:
  // The window only keeps the device's number and neither opens nor closes the device.
  explicit MediaWindow(uint32_t device, QWidget* parent = nullptr) : QWidget(parent), device_(device) {
    setObjectName("MediaWindow");
    // paintEvent fills the whole area each time, so Qt need not erase the background first, which
    // could flicker during play.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* timer = new QTimer(this);
    // A picture a frame of 50 fps; an unchanged clock draws nothing.
    QObject::connect(timer, &QTimer::timeout, this, [this] {
      // Compares the clock with the time of the last picture taken, so a paused device causes no
      // repaints.
      const int64_t ms = MediaPosition(device_);
      if (ms != shownMs_) update();
    });
    timer->start(20);
    // The first picture must be taken before resize(), as sizeHint() falls back to 320 x 240
    // without one.
    Take();
    resize(sizeHint());
  }

  // The video's own size: a window in the frame's work area opens at it.
  QSize sizeHint() const override { return picture_.isNull() ? QSize(320, 240) : picture_.size(); }

  // The device's picture at its clock now.
  const QImage& Take() {
    // The time is noted even when no picture comes back; the last good picture then stays.
    shownMs_ = MediaPosition(device_);
    int w = 0, h = 0;
    const uint32_t* pixels = MediaPicture(device_, &w, &h);
    if (pixels && w > 0 && h > 0) {
      if (picture_.width() != w || picture_.height() != h) picture_ = QImage(w, h, QImage::Format_RGB32);
      // Copied row by row at 4 bytes a pixel: with a width of 320, row 2 starts at pixel 640 and
      // takes 1280 bytes. scanLine() detaches a shared image, so a QImage handed out earlier keeps
      // its contents.
      for (int y = 0; y < h; ++y)
        std::memcpy(picture_.scanLine(y), pixels + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    }
    return picture_;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Taken again here, since the clock may have moved on between the timer's update() and the
    // paint. The picture is stretched to the window whatever its proportions.
    Take();
    if (picture_.isNull())
      painter.fillRect(rect(), Qt::black);
    else
      painter.drawImage(rect(), picture_);
  }

 private:
  uint32_t device_;
  int64_t shownMs_ = -1;
  QImage picture_;
};

// The pointers turn null by themselves when the user closes a window. Its entry stays until
// CloseMediaWindow removes it or ShowMediaWindow replaces it, so a found entry must still be
// tested for null.
std::map<uint32_t, QPointer<QWidget>>& Windows() {
  static std::map<uint32_t, QPointer<QWidget>> windows;
  return windows;
}

QMainWindow* MainFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && !w->isHidden()) return m;
  return nullptr;
}

// A window that still exists stays where it is, even if inFrame or the title differ this time.
// Without a visible main frame, or one without an MDI area, the window becomes a top-level one.
void ShowMediaWindow(uint32_t device, bool inFrame, const std::string& title) {
  // One window a device: shown again when hidden, made anew once closed.
  if (auto it = Windows().find(device); it != Windows().end() && it->second) {
    if (it->second->isHidden()) it->second->show();
    return;
  }
  auto* window = new MediaWindow(device);
  window->setWindowTitle(QFileInfo(QString::fromStdString(title)).fileName());
  QMdiArea* area = nullptr;
  if (inFrame)
    if (QMainWindow* frame = MainFrame()) area = frame->findChild<QMdiArea*>();
  if (area) {
    // The project that plays keeps the focus: its stop and play keys go on
    // working while the pictures show.
    QMdiSubWindow* active = area->activeSubWindow();
    // The subwindow becomes the parent of the media window, so deleting it on close deletes both.
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    if (active) area->setActiveSubWindow(active);
    // The map holds the subwindow, not the picture widget inside, so that hiding, showing and
    // closing act on the whole frame.
    Windows()[device] = sub;
  } else {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    Windows()[device] = window;
  }
}

// An unknown device is ignored, and a window the user has already closed only loses its entry.
void CloseMediaWindow(uint32_t device) {
  auto it = Windows().find(device);
  if (it == Windows().end()) return;
  if (it->second) it->second->close();
  Windows().erase(it);
}

// ---- "AVI / MIDI Link"

class AviMidiLinkDialog : public QDialog {
 public:
  // The rules are held by reference and must outlive the dialog. Their Show() comes first, before
  // the controls read their texts from them.
  AviMidiLinkDialog(QWidget* parent, AviMidiLinkRules& rules) : QDialog(parent), rules_(rules) {
    setObjectName("135");
    setWindowTitle("AVI / MIDI Link");
    rules_.Show();
    auto* grid = new QGridLayout(this);
    path_ = Edit(AML_PATH);
    path_->setText(QString::fromStdString(rules_.Path()));
    // textEdited reports only the user's typing, so the setText() and clear() calls in this dialog
    // do not come back into OnPathText.
    QObject::connect(path_, &QLineEdit::textEdited, this, [this](const QString& t) {
      rules_.OnPathText(t.toStdString());
      ShowBoxes();
    });
    auto* browse = PushButton(AML_BROWSE, "?");
    QObject::connect(browse, &QPushButton::clicked, this, [this] {
      rules_.OnBrowse();
      path_->setText(QString::fromStdString(rules_.Path()));
      ShowBoxes();
    });
    grid->addWidget(new QLabel("Media file:", this), 0, 0);
    grid->addWidget(path_, 0, 1, 1, 3);
    grid->addWidget(browse, 0, 4);

    auto* offset = Edit(AML_OFFSET);
    offset->setText(QString::fromStdString(rules_.OffsetText()));
    QObject::connect(offset, &QLineEdit::textEdited, this,
                     [this](const QString& t) { rules_.OnOffsetText(t.toStdString()); });
    auto* fx = Edit(AML_FX);
    fx->setText(QString::fromStdString(rules_.FxText()));
    QObject::connect(fx, &QLineEdit::textEdited, this, [this](const QString& t) { rules_.OnFxText(t.toStdString()); });
    grid->addWidget(new QLabel("Offset (SMPTE):", this), 1, 0);
    grid->addWidget(offset, 1, 1);
    grid->addWidget(new QLabel("FX :", this), 1, 2);
    grid->addWidget(fx, 1, 3);

    const std::pair<int, const char*> boxes[] = {
        {AML_PLAYALWAYS, "Play always"},          {AML_RELOAD, "Load always new"},
        {AML_INFRAME, "Video in Tessaroven window"}, {AML_NOSOUND, "Play Video without sound"},
        {AML_TRACK, "Show Video Track"},          {AML_FRAMES, "Show actual Video Frames"},
    };
    // Counting from 2 puts two boxes in each grid row below the two rows of fields: the first (2)
    // lands in row 2, column 0, the second (3) in row 2, column 2, the sixth (7) in row 4, column
    // 2.
    int row = 2;
    for (auto [id, text] : boxes) {
      auto* box = new QCheckBox(text, this);
      box->setObjectName(QString::number(id));
      // clicked, unlike toggled, is not sent by setChecked(), so ShowBoxes can set the boxes
      // without calling OnCheck again.
      QObject::connect(box, &QCheckBox::clicked, this, [this, id = id](bool on) {
        rules_.OnCheck(id, on);
        ShowBoxes();
      });
      boxes_[id] = box;
      grid->addWidget(box, row / 2 + 1, (row % 2) * 2, 1, 2);
      ++row;
    }
    ShowBoxes();

    auto* actions = new QHBoxLayout;
    auto* remove = PushButton(AML_REMOVE, "Remove Link");
    QObject::connect(remove, &QPushButton::clicked, this, [this] {
      rules_.OnRemoveLink();
      path_->clear();
      ShowBoxes();
    });
    preview_ = PushButton(AML_PREVIEW, "Preview");
    QObject::connect(preview_, &QPushButton::clicked, this, [this] {
      rules_.OnPreview();
      // The caption follows what the rules report, not the click, so it stays "Preview" if no
      // preview is running afterwards.
      preview_->setText(rules_.Previewing() ? "Stop" : "Preview");
    });
    auto* extract = PushButton(AML_EXTRACT, "Extract Audio from AVI");
    QObject::connect(extract, &QPushButton::clicked, this, [this] { rules_.OnExtractAudio(); });
    auto* replace = PushButton(AML_REPLACE, "Replace Audio in existing AVI");
    QObject::connect(replace, &QPushButton::clicked, this, [this] { rules_.OnReplaceAudio(); });
    auto* copy = PushButton(AML_COPY, "Create AVI/Audio Copy");
    QObject::connect(copy, &QPushButton::clicked, this, [this] { rules_.OnCreateCopy(); });
    for (QPushButton* b : {remove, preview_, extract, replace, copy}) actions->addWidget(b);
    grid->addLayout(actions, 6, 0, 1, 5);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      // The rules finish their work before accept() ends exec(), so the caller can read the result
      // from them at once.
      rules_.OnOK();
      accept();
    });
    // reject is virtual, so this reaches the override below. Escape and the window's close button
    // end there too, and the rules hear of each way of cancelling.
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 7, 0, 1, 5);
  }

  void reject() override {
    rules_.OnCancel();
    QDialog::reject();
  }

 private:
  QLineEdit* Edit(int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  }
  QPushButton* PushButton(int id, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    // Without this, Enter in a text field could press one of these buttons instead of OK.
    b->setAutoDefault(false);
    return b;
  }
  // Must not run before the boxes are made: boxes_[AML_PLAYALWAYS] would then insert a null
  // pointer and use it.
  void ShowBoxes() {
    for (auto& [id, box] : boxes_) box->setChecked(rules_.Checked(id));
    boxes_[AML_PLAYALWAYS]->setEnabled(rules_.PlayAlwaysEnabled());
  }

  AviMidiLinkRules& rules_;
  QLineEdit* path_ = nullptr;
  QPushButton* preview_ = nullptr;
  std::map<int, QCheckBox*> boxes_;
};

// Runs the dialog over rules that the caller owns; the caller reads the edited path from them
// after a 1.
int RunLinkRules(AviMidiLinkRules& rules) {
  AviMidiLinkDialog dialog(QApplication::activeWindow(), rules);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace

int RunAviMidiLinkWindow(QWidget* parent, ProjektInfo* projekt, int32_t rate, std::string& path) {
  AviMidiLinkRules rules(projekt, rate, path);
  AviMidiLinkDialog dialog(parent, rules);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // Copied back after OK only; Cancel returns before this line.
  path = rules.Path();
  return 1;
}

// Null both for a device that never had a window and for one whose window was closed.
QWidget* MediaWindowOf(uint32_t device) {
  auto it = Windows().find(device);
  return it == Windows().end() ? nullptr : it->second.data();
}

QImage MediaWindowPicture(uint32_t device) {
  QWidget* w = MediaWindowOf(device);
  if (!w) return {};
  auto* sub = qobject_cast<QMdiSubWindow*>(w);
  // MediaWindow has no Q_OBJECT, so qobject_cast cannot name it. A window in the frame is stored
  // as its subwindow and has to be unwrapped first.
  auto* media = dynamic_cast<MediaWindow*>(sub ? sub->widget() : w);
  return media ? media->Take() : QImage();
}

void InstallVideoDialogs() {
  SetAviMidiLinkWindow(&RunLinkRules);
  video::SetMediaWindowHooks({&ShowMediaWindow, &CloseMediaWindow});
}
