/*
 * Supplies the plot dialogs with controls that report to the rules, a back buffer for the plot and
 * one common way of closing. A control's object name is its id; its handler passes the action to
 * the rules and then calls Sync, which the derived class supplies to show the new state. A derived
 * constructor makes its controls and calls OpenRules before it syncs. OK and Cancel both end in
 * done(), where the rules can refuse.
 */
#include "spectral/ui/plot_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "engine/playunit.h"
#include "spectral/plot_dialog_rules.h"
#include "widgets/fader_scroll.h"

QLabel* PlaceLabel(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  return l;
}

PlotWindow::PlotWindow(spectral::PlotDialogRules& rules, int id, const char* title, int width, int height,
                       QWidget* parent)
    : QDialog(parent), rules_(rules) {
  setObjectName(QString::number(id));
  setWindowTitle(title);
  setFixedSize(width, height);
  buffer_ = QImage(width, height, QImage::Format_RGB32);
  // A new QImage has undefined pixels; the window colour also serves the area around the plot,
  // since paintEvent copies the buffer over the whole window.
  buffer_.fill(palette().color(QPalette::Window));
}

PlotWindow::~PlotWindow() {
  // The QPointer is null once the advanced window is gone, and deleting null does nothing, so this
  // is harmless after done().
  delete advanced_.data();
  UnregisterMsgWindow(window_);
}

QRadioButton* PlotWindow::Radio(int id, const char* text, int x, int y) {
  auto* r = new QRadioButton(text, this);
  r->setObjectName(QString::number(id));
  // Radios with the same parent would otherwise form one exclusive group, and a choice of
  // Resolution would clear the one of Precision.
  r->setAutoExclusive(false);
  r->move(x, y);
  connect(r, &QRadioButton::clicked, this, [this, id] {
    rules_.Command(id);
    // The click has already toggled the radio, even off if it was on; Sync puts back what the
    // rules say.
    Sync();
  });
  radios_.push_back(r);
  return r;
}

void PlotWindow::ChoiceRow(const char* label, int x, int y, int radioX, int first, int second) {
  PlaceLabel(this, label, x, y);
  Radio(first, "", radioX, y);
  Radio(second, "", radioX + 20, y);
}

void PlotWindow::RadioColumn(const char* label, int x, int y,
                             std::initializer_list<std::pair<int, const char*>> radios) {
  PlaceLabel(this, label, x, y);
  // For y = 160 the radios stand at 178, 198, 218 and so on.
  int at = y + 18;
  for (const auto& [id, text] : radios) {
    Radio(id, text, x, at);
    at += 20;
  }
}

QPushButton* PlotWindow::Button(int id, const char* text, int x, int y, int w) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default, so Enter would press the focused one instead of
  // OK.
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, 24);
  return b;
}

QPushButton* PlotWindow::CommandButton(int id, const char* text, int x, int y, int w) {
  QPushButton* b = Button(id, text, x, y, w);
  connect(b, &QPushButton::clicked, this, [this, id] {
    rules_.Command(id);
    Sync();
  });
  return b;
}

QScrollBar* PlotWindow::Bar(int id, Qt::Orientation orientation, int x, int y, int w, int h) {
  auto* b = new QScrollBar(orientation, this);
  b->setObjectName(QString::number(id));
  b->setGeometry(x, y, w, h);
  ConnectFader(b, [this, id] { return rules_.ScrollRange(id); }, [this, id] { return rules_.ScrollValue(id); },
               [this, id](int v) {
                 rules_.Scroll(id, v);
                 Sync();
               });
  return b;
}

QCheckBox* PlotWindow::CreateCopyBox(int id, const char* text, int x, int y) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(QString::number(id));
  box->move(x, y);
  // Set before the connection, so the starting state is not written back.
  box->setChecked(rules_.createCopy);
  connect(box, &QCheckBox::toggled, this, [this](bool on) { rules_.createCopy = on; });
  return box;
}

QPushButton* PlotWindow::SettingsButton(int id, int x, int y, int w, std::function<QDialog*()> open) {
  QPushButton* b = Button(id, " Settings...", x, y, w);
  connect(b, &QPushButton::clicked, this, [this, open = std::move(open)] {
    // The pointer clears itself when the advanced window is destroyed, which lets the button open
    // a new one.
    if (advanced_) return;
    advanced_ = open();
    advanced_->show();
    // The rules must know before Sync runs, because Sync takes the state of OK from them.
    rules_.AdvancedOpened();
    Sync();
  });
  return b;
}

void PlotWindow::CloseButtons(int helpId, int x, int y, int w, int step) {
  // Both dialogs keep the usual ids of OK and Cancel.
  ok_ = Button(1, "OK", x, y, w);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  QPushButton* cancel = Button(2, "Cancel", x, y + step, w);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The program has no help pages.
  Button(helpId, "Help", x, y + 2 * step, w)->setEnabled(false);
}

void PlotWindow::OpenRules(int plotTop, int plotBottom) {
  // The test's buffers come back here to be refilled.
  window_ = RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  });
  // Open is given the window, so it has to be registered first.
  rules_.Open(plotTop, plotBottom, window_);
}

void PlotWindow::CheckRadios(const std::vector<int>& on) {
  for (QRadioButton* r : radios_) {
    const QSignalBlocker quiet(r);
    // One list serves all the groups: it can name a radio in each, and those it leaves out are
    // cleared.
    r->setChecked(std::find(on.begin(), on.end(), r->objectName().toInt()) != on.end());
  }
}

void PlotWindow::AdvancedClosed() {
  rules_.AdvancedClosed();
  Sync();
}

void PlotWindow::done(int result) {
  // Nothing closes while the test or a preview plays.
  if (result == QDialog::Accepted ? !rules_.Ok() : !rules_.Cancel()) return;
  // Deleted only after the rules agreed, so a refused close leaves the advanced window open.
  delete advanced_.data();
  QDialog::done(result);
}

void PlotWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}
