/*
 * Runs two modal effect dialogs over a record the caller owns and keeps alive. Controls write
 * straight into that record while the window is open, so a cancelled dialog can leave it changed,
 * and the returned bool tells whether OK was taken. Typing or moving a fader ends in Changed,
 * which refreshes the derived preset and, for the room, the graph; presets and loaded setups go
 * the other way through Show, from record to controls. The level takes a detour through db_, so
 * ValidateFields must be followed by Changed before the settings are used.
 */
#include "effects/ui/room_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFont>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "effects/block_convolution.h"
#include "effects/convolution_setup.h"
#include "effects/room_graph.h"
#include "effects/services/dialogs.h"
#include "effects/ui/dialog_parts.h"
#include "model/project/projekt.h"
#include "platform/sys/service.h"
#include "shell/dialog_exchange.h"

namespace {

// The plot inside the graph's back buffer, with room for the labels.
constexpr int kGraphLeft = 40;
constexpr int kGraphTop = 16;
// The 24 pixels on the right hold half of the last time label: it is 48 wide and centred on a
// column at most kRoomGraphWidth - 1, so it ends just inside the image. The 16 below hold the 12
// pixel label row, which starts 2 pixels under the plot.
constexpr int kImageWidth = kGraphLeft + kRoomGraphWidth + 24;
constexpr int kImageHeight = kGraphTop + kRoomGraphHeight + 16;
const QColor kEnvelopeColour(0, 0, 160);
const QColor kPeakColour(160, 0, 0);

// An edit with its fader in a row of the grid; typing moves the fader, the
// fader writes the edit; both call changed.
FaderEdit AddField(QDialog* d, QGridLayout* grid, int row, const char* label, int editId, int faderId, int lo, int hi,
                   std::function<int&()> value, std::function<void()> changed) {
  FaderEdit f;
  f.lo = lo;
  f.hi = hi;
  f.base = lo;
  f.value = std::move(value);
  grid->addWidget(new QLabel(label, d), row, 0);
  f.edit = new QLineEdit(d);
  f.edit->setObjectName(QString::number(editId));
  f.edit->setMaximumWidth(60);
  grid->addWidget(f.edit, row, 1);
  f.fader = new QScrollBar(Qt::Horizontal, d);
  f.fader->setObjectName(QString::number(faderId));
  // The scroll bar counts from 0, so positions are shifted by lo. For the level, -40..20 becomes
  // 0..60, and position 25 stands for -15.
  f.fader->setRange(0, hi - lo);
  f.fader->setMinimumWidth(160);
  grid->addWidget(f.fader, row, 2);
  QLineEdit* edit = f.edit;
  QScrollBar* fader = f.fader;
  auto get = f.value;
  // textEdited comes only from the user's typing, not from setText, so fields filled by code do
  // not run this handler.
  QObject::connect(edit, &QLineEdit::textEdited, d, [=](const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Text that is no whole number, such as an empty field or a lone minus sign, leaves the last
    // good value in place. The text itself stays, so ValidateFields still finds it on OK.
    if (!ok) return;
    get() = v;
    // Without the blocker the fader would overwrite what was typed: 150 in a 0..100 field puts the
    // fader at 100, and its handler would then write 100 back into value and text.
    const QSignalBlocker block(fader);
    fader->setValue(std::clamp(v, lo, hi) - lo);
    changed();
  });
  QObject::connect(fader, &QScrollBar::valueChanged, d, [=](int pos) {
    // A position that already matches the value changes nothing, so the text is not rewritten and
    // changed is not run.
    if (get() == pos + lo) return;
    get() = pos + lo;
    edit->setText(QString::number(get()));
    changed();
  });
  return f;
}

// The fields read and checked as the dialog's OK does: the first whose text
// is no whole number (61712) or lies outside its range (61714 with the
// bounds) gets the focus and false comes back; else every value is set.
bool ValidateFields(const std::vector<FaderEdit>& fields) {
  // Fields are taken in order and stored one by one, so those before a failing field are already
  // written when false comes back. Neither setText nor the store runs a field's changed callback;
  // callers that need the derived state call Changed themselves.
  for (const FaderEdit& f : fields) {
    int32_t v = 0;
    bool ok = ExchangeInt(f.edit->text().toStdString(), &v);
    // Only the upper end is forgiven. With Length at 5..100, 250 becomes 100 in text and value and
    // passes, while 3 still fails the range check below.
    if (ok && f.capHigh && v > f.hi) {
      v = f.hi;
      f.edit->setText(QString::number(v));
    }
    if (ok) ok = ValidateIntRange(v, f.lo, f.hi);
    if (!ok) {
      SelectField(f.edit);
      return false;
    }
    f.value() = v;
  }
  return true;
}

// Loads one field from its value with both controls silent. A stored 120 in a 0..100 field would
// otherwise stop the fader at 100, and its handler would replace the 120; blocked, the field shows
// what is really stored.
void ShowField(const FaderEdit& f) {
  const QSignalBlocker a(f.edit), b(f.fader);
  f.edit->setText(QString::number(f.value()));
  f.fader->setValue(f.value() - f.lo);
}

}  // namespace

// --- Room Simulation ----------------------------------------------------------

CRoomSimDlg::CRoomSimDlg(RoomSimDialogRecord& record, QWidget* parent) : QDialog(parent), record_(record) {
  setObjectName("1560");
  setWindowTitle("Room Simulation");
  auto* layout = new QVBoxLayout(this);
  list_ = SampleListRow(this, layout, "Impulse Resp.:", 319, record.entries);
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs low <=
  // high. The index is set before the connection is made, because the handler draws into frame_,
  // which does not exist yet at this point.
  list_->setCurrentIndex(std::clamp(record.selected, 0, std::max(0, list_->count() - 1)));
  connect(list_, &QComboBox::currentIndexChanged, this, [this](int i) {
    record_.selected = i;
    DrawGraph();
  });

  // The fields edit through int&, while the stored level is written through a cast to int16_t. db_
  // is the int the level field works on; Changed copies it into the settings and Show reads it
  // back.
  db_ = record.settings.rsm_Db;
  auto* grid = new QGridLayout;
  // The field callbacks keep referring to this settings object after the constructor ends. Presets
  // and loaded setups must therefore change record_.settings in place, as they do, and the record
  // must outlive the dialog.
  RoomSimSettings& s = record_.settings;
  auto changed = [this] { Changed(); };
  fields_.push_back(AddField(this, grid, 0, "Reverb: dB", 248, 249, -40, 20, [this]() -> int& { return db_; }, changed));
  fields_.push_back(AddField(this, grid, 1, "Original: %", 302, 250, 0, 100, [&s]() -> int& { return s.rsm_Orig; }, changed));
  fields_.push_back(AddField(this, grid, 2, "Late Reverb.", 251, 305, 0, 100, [&s]() -> int& { return s.rsm_Late; }, changed));
  fields_.push_back(AddField(this, grid, 3, "Early Reflect.", 303, 253, 0, 100, [&s]() -> int& { return s.rsm_Early; }, changed));
  fields_.push_back(AddField(this, grid, 4, "Length: %", 304, 256, 5, 100, [&s]() -> int& { return s.rsm_Length; }, changed));
  // Applies to the Length field just added, so this has to stay directly behind that push_back.
  fields_.back().capHigh = true;
  fields_.push_back(AddField(this, grid, 5, "High Freq. %", 254, 255, 0, 100, [&s]() -> int& { return s.rsm_HighDamp; }, changed));
  fields_.push_back(AddField(this, grid, 6, "Low Freq. %", 258, 257, 0, 100, [&s]() -> int& { return s.rsm_LowDamp; }, changed));
  layout->addLayout(grid);

  auto* presets = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {{317, "Short"}, {316, "Medium"}, {328, "Long"}, {327, "Long"},
                                                 {326, "Long"},  {318, "Effect"}, {325, "Original"}};
  for (const auto& [id, text] : buttons) {
    QPushButton* b = DialogButton(this, id, text);
    b->setCheckable(id != 326);
    b->setEnabled(id != 326);  // does nothing by design
    presets->addWidget(b);
    // A lambda cannot capture a structured binding before C++20, hence the plain copy of the id.
    const int button = id;
    connect(b, &QPushButton::clicked, this, [this, button] {
      // Show reloads db_ from the settings, so the edited level is put there first; if the preset
      // leaves the level alone, the user's value survives.
      record_.settings.rsm_Db = static_cast<int16_t>(db_);
      effects::ApplyRoomSimPreset(button, record_.settings);
      Show();
    });
  }
  layout->addLayout(presets);

  auto* modes = new QHBoxLayout;
  const std::pair<int, const char*> radios[] = {{384, "dB lin"}, {385, "dB log"}, {375, "normal"}, {376, "high"}, {378, "low"}};
  for (const auto& [id, text] : radios) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::number(id));
    // The five radios share one parent, so Qt would treat them as a single exclusive group,
    // although they hold two independent choices: draw mode and quality. With exclusivity off,
    // clicking a checked radio unchecks it; the Show call in the handler restores the right marks
    // from the settings.
    r->setAutoExclusive(false);
    modes->addWidget(r);
    const int radio = id;
    connect(r, &QRadioButton::clicked, this, [this, radio] {
      // 384 and 385 set the draw mode to 1 and 2; 375, 376 and 378 set the quality to 1, 2 and 3.
      // Show uses the same mapping in reverse.
      if (radio == 384 || radio == 385) record_.settings.rsm_DrawMode = radio == 384 ? 1 : 2;
      else record_.settings.rsm_Quality = radio == 375 ? 1 : radio == 376 ? 2 : 3;
      Show();
    });
  }
  layout->addLayout(modes);

  frame_ = new QLabel(this);
  frame_->setObjectName("331");
  frame_->setToolTip("Impulse Response Envelope");
  frame_->setFixedSize(kImageWidth, kImageHeight);
  layout->addWidget(frame_);

  auto* actions = new QHBoxLayout;
  copy_ = new QCheckBox("Create Copy", this);
  copy_->setObjectName("306");
  copy_->setChecked(record.createCopy);
  actions->addWidget(copy_);
  const SetupButtons setup = MakeSetupButtons(this);
  QPushButton* preview = DialogButton(this, 3, "Preview");
  QPushButton* original = DialogButton(this, 330, "Play Original");
  QPushButton* play = DialogButton(this, 329, "Play");
  QPushButton* spectral = DialogButton(this, 332, "Spectral Edit");
  spectral->setEnabled(false);  // no action by design
  for (QPushButton* b : {setup.load, setup.save, preview, original, play, spectral}) actions->addWidget(b);
  // A setup holds what OK would take, never a value out of its range.
  ConnectSetupButtons(
      setup.load, setup.save, "rms",
      [this](const std::string& path) {
        // Assigned into the existing object, so the references held by the field callbacks stay
        // valid.
        record_.settings = effects::LoadRoomSimSetup(path);
        Show();
      },
      [this](const std::string& path) { return effects::SaveRoomSimSetup(path, record_.settings); },
      [this] { return ValidateFields(fields_); });
  connect(preview, &QPushButton::clicked, this, [this] {
    // A failed check gives up the current edits: the record is restored from its snapshot and the
    // controls are reloaded from it. The list is blocked while its index is set back, so its
    // handler neither writes the selection nor draws; Show then draws once.
    if (!ValidateFields(fields_)) {
      RestoreRoomSnapshot(record_);
      const QSignalBlocker block(list_);
      list_->setCurrentIndex(record_.selected);
      Show();
      return;
    }
    // ValidateFields has only set db_ for the level; Changed carries it into the settings before
    // the preview reads the record.
    Changed();
    record_.selected = list_->currentIndex();
    PreviewRoomSim(record_);
  });
  connect(original, &QPushButton::clicked, this, [this] { PlayRoomOriginal(record_); });
  connect(play, &QPushButton::clicked, this, [this] {
    // Only the list choice is taken over here. The fields are not checked, so a bad entry does not
    // stop Play.
    record_.selected = list_->currentIndex();
    PlayRoomImpulse(record_);
  });
  layout->addLayout(actions);
  layout->addLayout(ClosingRow(this));
  // Must come last: it fills the fields, finds the buttons by object name and draws into frame_.
  Show();
}

// Brings the controls in line with the record, then draws. showing_ keeps Changed from acting
// while the fields are only half loaded, when it could copy a stale value back.
void CRoomSimDlg::Show() {
  showing_ = true;
  db_ = record_.settings.rsm_Db;
  for (const FaderEdit& f : fields_) ShowField(f);
  record_.settings.rsm_Preset = effects::MatchRoomSimPreset(record_.settings);
  const int pressed = effects::RoomSimPresetButton(record_.settings.rsm_Preset);
  // Every button in the list is set, because a checkable button toggles itself when clicked and
  // its state must follow the matched preset instead. 327 is never shown pressed, even when it is
  // the button returned.
  for (int id : {316, 317, 318, 325, 327, 328})
    if (auto* b = findChild<QPushButton*>(QString::number(id))) b->setChecked(id == pressed && id != 327);
  const int modes[] = {384, 385, 375, 376, 378};
  for (int id : modes)
    if (auto* r = findChild<QRadioButton*>(QString::number(id)))
      r->setChecked(id == 384   ? record_.settings.rsm_DrawMode == 1
                    : id == 385 ? record_.settings.rsm_DrawMode == 2
                    : id == 375 ? record_.settings.rsm_Quality == 1
                    : id == 376 ? record_.settings.rsm_Quality == 2
                                : record_.settings.rsm_Quality == 3);
  showing_ = false;
  DrawGraph();
}

void CRoomSimDlg::Changed() {
  if (showing_) return;
  // The clamp comes before the cast because a typed 40000 would wrap to -25536 in 16 bits; it is
  // stored as 32767 instead. db_ keeps the 40000, so the range check still refuses it.
  record_.settings.rsm_Db = static_cast<int16_t>(std::clamp(db_, -32768, 32767));
  record_.settings.rsm_Preset = effects::MatchRoomSimPreset(record_.settings);
  const int pressed = effects::RoomSimPresetButton(record_.settings.rsm_Preset);
  for (int id : {316, 317, 318, 325, 327, 328})
    if (auto* b = findChild<QPushButton*>(QString::number(id))) b->setChecked(id == pressed && id != 327);
  DrawGraph();
}

void CRoomSimDlg::DrawGraph() {
  // Starts from a fresh image each time; its pixels are uninitialised until the fill.
  graph_ = QImage(kImageWidth, kImageHeight, QImage::Format_RGB32);
  graph_.fill(Qt::white);
  QPainter p(&graph_);
  // The selection is clamped here as well, since a combo box reports -1 when nothing is selected.
  // With no entries a single blank stands in for the name, and indexing an empty vector is
  // avoided.
  ProjektInfo* impulse = effects::ImpulseOfEntry(
      record_.entries.empty() ? " " : record_.entries[std::clamp(record_.selected, 0, int(record_.entries.size()) - 1)]);
  const int32_t frames = impulse ? effects::ProjektFrames(impulse) : 0;
  // A value typed outside its range is drawn at the range's end.
  const RoomSimSettings held = effects::HeldRoomSimSettings(record_.settings);
  // Without an impulse, 1000 frames and a rate of 44100 stand in, so the axes and the envelope are
  // still drawn and only the peak bars are left out.
  const RoomSimSizes z = RoomSimSizesFor(frames > 0 ? frames : 1000, held.rsm_Length, 2);
  const int mode = held.rsm_DrawMode;
  const RoomGraphAxes axes = RoomGraphAxesFor(z.used, impulse ? GetProjektRate(impulse) : 44100, mode);

  QFont font = p.font();
  font.setPixelSize(9);
  p.setFont(font);
  for (size_t i = 0; i < axes.rows.size(); ++i) {
    const int y = kGraphTop + axes.rows[i];
    p.setPen(QColor(200, 200, 200));
    p.drawLine(kGraphLeft, y, kGraphLeft + kRoomGraphWidth - 1, y);
    p.setPen(Qt::black);
    p.drawText(QRect(0, y - 6, kGraphLeft - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(axes.dbLabels[i]));
  }
  for (size_t j = 0; j < axes.columns.size(); ++j) {
    // A column at exactly kRoomGraphWidth would fall one pixel outside the plot, so it is held to
    // the last one.
    const int x = kGraphLeft + std::min(axes.columns[j], kRoomGraphWidth - 1);
    p.setPen(QColor(200, 200, 200));
    p.drawLine(x, kGraphTop, x, kGraphTop + kRoomGraphHeight - 1);
    p.setPen(Qt::black);
    p.drawText(QRect(x - 24, kGraphTop + kRoomGraphHeight + 2, 48, 12), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(axes.timeLabels[j]));
  }
  p.drawText(QRect(0, 0, kGraphLeft - 4, 12), Qt::AlignRight | Qt::AlignTop, "dB");

  // RoomEnvelope is given no settings, so the held ones are placed in the shared
  // TheRoomSimSettings() for this loop and the earlier values are put back afterwards. Do not
  // leave the function between the two assignments, or the shared settings keep this dialog's
  // values.
  const RoomSimSettings saved = TheRoomSimSettings();
  TheRoomSimSettings() = held;
  std::vector<double> envelope(kRoomGraphPoints);
  for (int k = 0; k < kRoomGraphPoints; ++k) envelope[k] = RoomEnvelope(kRoomGraphPoints, k, z.early, z.used);
  TheRoomSimSettings() = saved;

  // The impulse's own peaks, shaped by the envelope, one bar per column.
  if (impulse != peaksOf_ || z.used != peaksUsed_ || frames != peaksFrames_) {
    peaks_ = frames > 0 ? RoomImpulsePeaks(impulse, z.used) : std::vector<double>{};
    peaksOf_ = impulse;
    peaksUsed_ = z.used;
    peaksFrames_ = frames;
  }
  if (!peaks_.empty()) {
    p.setPen(kPeakColour);
    const int floor = kGraphTop + RoomGraphY(0.0, mode);
    for (int x = 0; x < kRoomGraphWidth; ++x) {
      double g = 0.0;
      // Each column shows the loudest of its points. With 1000 points over 400 columns, column 1
      // would cover points 2 to 4; with 300 points, column 0 would run from 0 to 0, and the max
      // widens it to one point so no column is left without data.
      const int k1 = std::max((x + 1) * kRoomGraphPoints / kRoomGraphWidth, x * kRoomGraphPoints / kRoomGraphWidth + 1);
      for (int k = x * kRoomGraphPoints / kRoomGraphWidth; k < k1; ++k) g = std::max(g, peaks_[k] * envelope[k]);
      if (g > 0.0) p.drawLine(kGraphLeft + x, floor, kGraphLeft + x, kGraphTop + RoomGraphY(g, mode));
    }
  }
  // Drawn after the bars so that the curve stays visible on top of them.
  p.setPen(kEnvelopeColour);
  QPoint last(kGraphLeft, kGraphTop + RoomGraphY(envelope[0], mode));
  for (int k = 1; k < kRoomGraphPoints; ++k) {
    const QPoint at(kGraphLeft + k * kRoomGraphWidth / kRoomGraphPoints, kGraphTop + RoomGraphY(envelope[k], mode));
    p.drawLine(last, at);
    last = at;
  }
  // Painting is finished before the image is converted for the label.
  p.end();
  frame_->setPixmap(QPixmap::fromImage(graph_));
  update();
}

// Adds nothing of its own: the graph reaches the screen as the pixmap of frame_.
void CRoomSimDlg::paintEvent(QPaintEvent* e) { QDialog::paintEvent(e); }

// A failed check returns early and keeps the dialog open. Create Copy is stored only here, unlike
// the settings and the list choice, which are also written while the dialog is in use.
void CRoomSimDlg::accept() {
  if (!ValidateFields(fields_)) return;
  Changed();
  record_.selected = list_->currentIndex();
  record_.createCopy = copy_->isChecked();
  QDialog::accept();
}

// --- Convolution --------------------------------------------------------------

CConvolutionDlg::CConvolutionDlg(ConvolutionDialogRecord& record, QWidget* parent)
    : QDialog(parent), record_(record) {
  setObjectName("1558");
  setWindowTitle("Convolution");
  auto* layout = new QVBoxLayout(this);
  list_ = SampleListRow(this, layout, "Convolution Sample:", 319, record.entries);

  db_ = record.settings.cv_Db;
  ConvolutionSettings& s = record_.settings;
  auto changed = [this] { Changed(); };
  auto* grid = new QGridLayout;
  fields_.push_back(AddField(this, grid, 0, "Result: (dB)", 248, 249, -40, 20, [this]() -> int& { return db_; }, changed));
  fields_.push_back(AddField(this, grid, 1, "Original: %", 302, 250, 0, 100, [&s]() -> int& { return s.cv_Orig; }, changed));
  // The two arrays pair up by index with s.hall[i]: i = 2 is edit 304 with fader 256. That one
  // starts at 20 instead of 0, and as capHigh is not set, a value above 100 is refused rather than
  // lowered.
  const int edits[5] = {251, 303, 304, 254, 258};
  const int faders[5] = {305, 253, 256, 255, 257};
  for (int i = 0; i < 5; ++i)
    fields_.push_back(AddField(this, grid, 2 + i, i == 2 ? "Lenght: (%)" : "", edits[i], faders[i], i == 2 ? 20 : 0, 100,
                               [&s, i]() -> int& { return s.hall[i]; }, changed));
  layout->addLayout(grid);

  auto* presets = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {{316, "Medium"}, {317, "Small Room"}, {318, "Effekt"},
                                                 {325, "Original"}, {327, "Long"}, {328, "Long"}, {326, "Long"}};
  for (const auto& [id, text] : buttons) {
    QPushButton* b = DialogButton(this, id, text);
    b->setCheckable(id != 326);
    b->setEnabled(id != 326);
    presets->addWidget(b);
    const int button = id;
    connect(b, &QPushButton::clicked, this, [this, button] {
      record_.settings.cv_Db = static_cast<int16_t>(db_);
      effects::ApplyConvolutionPreset(button, record_.settings);
      Show();
    });
  }
  layout->addLayout(presets);

  auto* actions = new QHBoxLayout;
  copy_ = new QCheckBox("Create Copy", this);
  copy_->setObjectName("306");
  copy_->setChecked(record.createCopy);
  actions->addWidget(copy_);
  QPushButton* preview = DialogButton(this, 3, "Preview");
  const SetupButtons setup = MakeSetupButtons(this);
  for (QPushButton* b : {preview, setup.load, setup.save}) actions->addWidget(b);
  connect(preview, &QPushButton::clicked, this, [this] {
    // What plays is what the fields show, or nothing.
    if (!ValidateFields(fields_)) return;
    Changed();
    record_.selected = list_->currentIndex();
    PreviewConvolution(record_);
  });
  ConnectSetupButtons(
      setup.load, setup.save, "cvl",
      [this](const std::string& path) {
        record_.settings = effects::LoadConvolutionSetup(path, record_.settings);
        Show();
      },
      [this](const std::string& path) { return effects::SaveConvolutionSetup(path, record_.settings); },
      [this] {
        if (!ValidateFields(fields_)) return false;
        // Runs before the setup is written, so that the level validated into db_ and the matching
        // preset are in the settings being saved.
        Changed();
        return true;
      });
  layout->addLayout(actions);
  QHBoxLayout* closing = ClosingRow(this);
  QPushButton* help = DialogButton(this, 9, "&Help");
  help->setEnabled(false);  // no help pages
  closing->addWidget(help);
  layout->addLayout(closing);
  Show();
}

// Loads the fields with Changed held off, then calls it once on purpose: that works out the preset
// from the loaded settings and sets the buttons.
void CConvolutionDlg::Show() {
  showing_ = true;
  db_ = record_.settings.cv_Db;
  for (const FaderEdit& f : fields_) ShowField(f);
  showing_ = false;
  Changed();
}

void CConvolutionDlg::Changed() {
  if (showing_) return;
  // Clamped before the narrowing cast, as a larger number would otherwise wrap to a different
  // level.
  record_.settings.cv_Db = static_cast<int16_t>(std::clamp(db_, -32768, 32767));
  record_.settings.cv_Preset = effects::MatchConvolutionPreset(record_.settings);
  const int pressed = effects::ConvolutionPresetButton(record_.settings.cv_Preset);
  for (int id : {316, 317, 318, 325, 327, 328})
    if (auto* b = findChild<QPushButton*>(QString::number(id))) b->setChecked(id == pressed && id != 327);
}

// Changed has to follow the check, since the level may so far stand only in db_.
void CConvolutionDlg::accept() {
  if (!ValidateFields(fields_)) return;
  Changed();
  record_.selected = list_->currentIndex();
  record_.createCopy = copy_->isChecked();
  QDialog::accept();
}

namespace {

// Each call builds its dialog on the stack and blocks in exec, so the dialog's reference to the
// record lasts no longer than the call.
struct RoomDialogs final : EffectRoomDialogs {
  bool RunRoomSim(RoomSimDialogRecord& record) override {
    CRoomSimDlg dialog(record, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
  bool RunConvolution(ConvolutionDialogRecord& record) override {
    CConvolutionDlg dialog(record, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  }
};

}  // namespace

void InstallRoomDialogs() {
  // Static because the service is handed a pointer that must stay valid after this function
  // returns; a repeated call installs the same object again.
  static RoomDialogs dialogs;
  Service<EffectRoomDialogs>::Install(&dialogs);
}
