/*
 * Builds two Qt dialogs over a plug-in chain and serves them to the host through the PlugInDialogs
 * service. The chain dialog keeps its list rows in step with the chain's entries and stops a
 * running test play before it changes the chain. Property pages are its children and write control
 * values straight into an entry's instances. Chain and windows point at each other through
 * pc_Window and pie_Window, so whichever side goes first has to clear the other's pointer. On an
 * offline chain the dialog lives for one modal run; on a mixer chain closing only hides it while
 * plug-ins remain.
 */
#include "plugins/ui/plugin_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "effects/effect_types.h"
#include "effects/preview.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "model/project/projekt.h"
#include "platform/msg/msg.h"
#include "platform/plugin/lv2host.h"
#include "platform/ui/messages.h"
#include "plugins/chain.h"
#include "plugins/host.h"
#include "plugins/offline.h"
#include "plugins/services/dialogs.h"

namespace {

// Positions of a slider over a continuous control. A range of 0 to 2 moves in steps of 0.002, so a
// value typed into the edit can be finer than the slider shows.
constexpr int kSliderSteps = 1000;

// The object name is the button's number as text, which findChild can look up. Qt makes push
// buttons in a dialog auto-default; with that off, Return in a property page's edit finishes the
// edit and presses no button.
QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

// Every instance of the entry (two for a mono plug-in on a pair).
template <typename F>
void EachInstance(PlugInEntry* e, F&& f) {
  // Empty slots are null and skipped. Both halves of a pair need the same values, or the two
  // channels would be processed differently.
  for (auto& inst : e->pie_Instance)
    if (inst) f(*inst);
}

}  // namespace

QString PlugInDialogTitle(const PlugInChain* chain) {
  const uint32_t latency = chain ? plugins::ChainLatency(chain) : 0;
  // A missing chain or a rate of zero or less falls back to 44100, so the division below is always
  // defined. A latency of 441 at 44100 reads as 10.0 ms.
  const double rate = chain && chain->pc_Rate > 0 ? chain->pc_Rate : 44100;
  return QString("LV2 Plug Ins - latency %1 samples (%2 ms)")
      .arg(latency)
      .arg(latency * 1000.0 / rate, 0, 'f', 1);
}

// --- 282

CPlugInPropertiesDlg::CPlugInPropertiesDlg(PlugInEntry* entry, QWidget* parent) : QDialog(parent), entry_(entry) {
  setObjectName("282");
  setWindowTitle(QString::fromStdString(entry->pie_Name));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  presets_ = new QComboBox(this);
  presets_->setObjectName("471");
  // The combo box lists the presets in this order, so its index is also the index into
  // presetList_. The second string of a pair is shown, the first is what ApplyPreset hands to the
  // instances.
  if (entry->pie_Instance[0]) presetList_ = entry->pie_Instance[0]->Presets();
  for (const auto& p : presetList_) presets_->addItem(QString::fromStdString(p.second));
  // Shows the first preset's name without applying it: activated comes only from a choice by the
  // user, so opening the page leaves the controls as they are.
  presets_->setCurrentIndex(presetList_.empty() ? -1 : 0);
  connect(presets_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { ApplyPreset(i); });
  layout->addWidget(presets_);
  page_widget_ = new QWidget(this);
  layout->addWidget(page_widget_);
  auto* row = new QHBoxLayout;
  previous_ = Button(this, 506, "Previous");
  next_ = Button(this, 114, "Next");
  connect(previous_, &QPushButton::clicked, this, [this] { ShowPage(page_ - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { ShowPage(page_ + 1); });
  row->addWidget(previous_);
  row->addWidget(next_);
  row->addStretch();
  layout->addLayout(row);
  // Comes last because it needs the page widget and both buttons.
  ShowPage(1);
}

// Rounds up: 33 controls give (33 + 15) / 16 = 3 pages. None, or no instance, still gives one
// page, so the clamp in ShowPage has a valid range.
int CPlugInPropertiesDlg::PageCount() const {
  const size_t n = entry_->pie_Instance[0] ? entry_->pie_Instance[0]->Controls().size() : 0;
  return std::max<int>(1, static_cast<int>((n + kControlsPerPage - 1) / kControlsPerPage));
}

void CPlugInPropertiesDlg::ShowPage(int page) {
  page_ = std::clamp(page, 1, PageCount());
  Fill();
  previous_->setEnabled(page_ > 1);
  next_->setEnabled(page_ < PageCount());
}

// The index counts over all the plug-in's controls, not over the rows of the page. The refill
// replaces the page's widgets, so a handler of one of them must not call this directly but queue
// it.
void CPlugInPropertiesDlg::SetValue(size_t i, float value) {
  EachInstance(entry_, [&](lv2::Instance& inst) { inst.SetControl(i, value); });
  Fill();
}

void CPlugInPropertiesDlg::ApplyPreset(int index) {
  if (index < 0 || static_cast<size_t>(index) >= presetList_.size()) return;
  EachInstance(entry_, [&](lv2::Instance& inst) { inst.ApplyPreset(presetList_[static_cast<size_t>(index)].first); });
  // A preset may change many controls at once, so the page is read back from the instance.
  Fill();
}

void CPlugInPropertiesDlg::Fill() {
  // A widget holds one layout at a time; the old one has to go before the new grid can be
  // installed.
  delete page_widget_->layout();
  for (QObject* c : page_widget_->children()) delete c;
  auto* grid = new QGridLayout(page_widget_);
  // The first instance speaks for all, since values and presets are written to every instance
  // alike. Without one the page stays blank.
  lv2::Instance* inst = entry_->pie_Instance[0].get();
  if (!inst) return;
  const auto& controls = inst->Controls();
  // Page 2 starts at control 16, which lands in row 0 of the grid.
  const size_t first = static_cast<size_t>(page_ - 1) * kControlsPerPage;
  for (size_t i = first; i < std::min(controls.size(), first + kControlsPerPage); i++) {
    const lv2::ControlInfo& c = controls[i];
    const int row = static_cast<int>(i - first);
    grid->addWidget(new QLabel(QString::fromStdString(c.name), page_widget_), row, 0);
    const float value = inst->Control(i);
    // Sliders and edits are named after the control's symbol.
    auto* slider = new QSlider(Qt::Horizontal, page_widget_);
    slider->setObjectName(QString::fromStdString("slider_" + c.symbol));
    auto* edit = new QLineEdit(page_widget_);
    edit->setObjectName(QString::fromStdString("edit_" + c.symbol));
    // For these controls the slider position is the value itself; the others are scaled over
    // kSliderSteps.
    const bool stepped = c.toggled || c.integer || !c.scalePoints.empty();
    // A range with max not above min would divide by zero below; 1 stands in for its width.
    const float span = c.max > c.min ? c.max - c.min : 1.0f;
    if (c.toggled) {
      slider->setRange(0, 1);
      slider->setValue(value > 0.5f ? 1 : 0);
    } else if (stepped) {
      // Rounds inward so that no position lies outside the control's range: 0.5 to 3.7 gives 1 to
      // 3.
      slider->setRange(static_cast<int>(std::ceil(c.min)), static_cast<int>(std::floor(c.max)));
      slider->setValue(static_cast<int>(std::lround(value)));
    } else {
      slider->setRange(0, kSliderSteps);
      // With a range of 20 to 220 a value of 70 sits at 50 / 200 * 1000 = 250, and the handlers
      // turn 250 back into 20 + 200 * 250 / 1000 = 70.
      slider->setValue(static_cast<int>(std::lround((value - c.min) / span * kSliderSteps)));
    }
    QString text = QString::number(value);
    // A label replaces the number only when the value equals its scale point exactly.
    for (const auto& [v, label] : c.scalePoints)
      if (v == value) text = QString::fromStdString(label);
    edit->setText(text);
    connect(slider, &QSlider::sliderReleased, this, [this, i, slider, c, stepped, span] {
      const float v = stepped ? static_cast<float>(slider->value())
                              : c.min + span * static_cast<float>(slider->value()) / kSliderSteps;
      // Queued because SetValue refills the page and would delete the slider while its own signal
      // is still being delivered.
      QMetaObject::invokeMethod(this, [this, i, v] { SetValue(i, v); }, Qt::QueuedConnection);
    });
    // Serves keys, wheel and clicks beside the handle; a drag is left to the release handler. It
    // writes without a refill, so the slider lives on and keeps the keyboard focus. Connected
    // after setValue, it does not write the slider's rounded position back while the page is being
    // filled.
    connect(slider, &QSlider::valueChanged, this, [this, i, slider, c, stepped, span](int) {
      if (slider->isSliderDown()) return;
      const float v = stepped ? static_cast<float>(slider->value())
                              : c.min + span * static_cast<float>(slider->value()) / kSliderSteps;
      EachInstance(entry_, [&](lv2::Instance& in) { in.SetControl(i, v); });
    });
    // Takes a number or a scale point's label; a matching label wins over the number. Other text
    // changes nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, i, edit, c] {
      bool ok = false;
      float v = edit->text().toFloat(&ok);
      for (const auto& [value, label] : c.scalePoints)
        if (edit->text() == QString::fromStdString(label)) v = value, ok = true;
      // "nan" would pass the clamp.
      if (!ok || !std::isfinite(v)) return;
      // Typing 5 into a control of 0 to 1 sets 1, and the queued refill then shows 1 in the edit.
      v = std::clamp(v, c.min, c.max);
      QMetaObject::invokeMethod(this, [this, i, v] { SetValue(i, v); }, Qt::QueuedConnection);
    });
    grid->addWidget(slider, row, 1);
    grid->addWidget(edit, row, 2);
  }
}

// --- 280

CPlugInDialog::CPlugInDialog(PlugInChain** slot, ProjektInfo* projekt, QWidget* parent)
    : QDialog(parent), slot_(slot), chain_(*slot), projekt_(projekt) {
  setObjectName("280");
  // OpenPlugInWindow and ClosePlugInWindows find the dialog through this pointer; the destructor
  // takes it back.
  chain_->pc_Window = this;
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto* chainBox = new QGroupBox("Track Effects Overview", this);
  auto* chainLayout = new QVBoxLayout(chainBox);
  entries_ = new QListWidget(chainBox);
  entries_->setObjectName("1007");
  auto* remove = Button(chainBox, 1008, "Delete Last Entry");
  connect(remove, &QPushButton::clicked, this, [this] { DeleteLast(); });
  // A double-click brings an entry's page back: the only road to the
  // settings of a chain read from a project file.
  connect(entries_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ReopenEntry(entries_->row(item)); });
  chainLayout->addWidget(entries_);
  chainLayout->addWidget(remove);
  auto* installedBox = new QGroupBox("Installed LV2 PlugIns", this);
  auto* installedLayout = new QVBoxLayout(installedBox);
  installed_ = new QListWidget(installedBox);
  installed_->setObjectName("1009");
  for (const lv2::PlugInInfo& p : lv2::ListPlugIns()) {
    auto* item = new QListWidgetItem(QString::fromStdString(p.name), installed_);
    item->setData(Qt::UserRole, QString::fromStdString(p.uri));
    item->setToolTip(QString::fromStdString(p.uri));
  }
  connect(installed_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { AppendInstalled(installed_->row(item)); });
  installedLayout->addWidget(installed_);
  lists->addWidget(chainBox);
  lists->addWidget(installedBox);
  layout->addLayout(lists);
  // Row n of the list is entry n of pc_PlugIns. ReopenEntry and DeleteLast rely on that.
  for (const auto& e : chain_->pc_PlugIns) {
    QString name = QString::fromStdString(e->pie_Name);
    if (e->pie_Placeholder) name += " (not available)";
    entries_->addItem(name);
  }
  auto* row = new QHBoxLayout;
  auto* test = Button(this, 115, "Test");
  auto* preview = Button(this, 3, "Preview");
  createCopy_ = new QCheckBox("Create Copy ", this);
  createCopy_->setObjectName("302");
  createCopy_->setChecked(GetCreateCopyBit(FX_PLUGIN));
  connect(test, &QPushButton::clicked, this, [this] { Test(); });
  connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
  if (!IsOffline()) {
    test->setEnabled(false);
    preview->setEnabled(false);
    createCopy_->setEnabled(false);
  }
  row->addWidget(test);
  row->addWidget(preview);
  row->addWidget(createCopy_);
  row->addStretch();
  auto* ok = Button(this, 1, "OK");
  auto* cancel = Button(this, 2, "Cancel");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  UpdateTitle();
  // The test play's finished buffers come back here to be refilled.
  window_ = reinterpret_cast<uintptr_t>(RegisterMsgWindow([](const Message& m) {
    if (m.msg == MM_WOM_DONE) WomData(m);
  }));
}

// The test stops before the message window is unregistered, since its buffers report there. After
// ForgetChain chain_ is null and the chain is left alone.
CPlugInDialog::~CPlugInDialog() {
  StopTest();
  // The pages are this dialog's children and go with it: no entry may keep
  // pointing at one.
  if (chain_) CloseEntryWindows();
  UnregisterMsgWindow(reinterpret_cast<MsgWindow>(window_));
  if (chain_ && chain_->pc_Window == this) chain_->pc_Window = nullptr;
}

// Reads chain_, so it must not be called after ForgetChain.
bool CPlugInDialog::IsOffline() const { return chain_->pc_Mode != CHAIN_MIXER; }

void CPlugInDialog::UpdateTitle() { setWindowTitle(PlugInDialogTitle(chain_)); }

void CPlugInDialog::AppendInstalled(int row) {
  QListWidgetItem* item = installed_->item(row);
  if (!item) return;
  // The line's own plug-in, whatever other plug-ins share its name.
  const std::string uri = item->data(Qt::UserRole).toString().toStdString();
  const bool wasTesting = testing_;
  StopTest();
  if (!plugins::AppendPlugIn(chain_, uri)) return;
  plugins::ChainChanged(chain_);
  // A new entry goes to the back of the chain and its row to the end of the list, which keeps the
  // two in step.
  PlugInEntry* e = chain_->pc_PlugIns.back().get();
  entries_->addItem(QString::fromStdString(e->pie_Name));
  entries_->setCurrentRow(entries_->count() - 1);
  UpdateTitle();
  OpenProperties(e);
  // Test toggles, but StopTest has cleared testing_, so this call starts the play again.
  if (wasTesting) Test();
}

void CPlugInDialog::ReopenEntry(int row) {
  if (row < 0 || static_cast<size_t>(row) >= chain_->pc_PlugIns.size()) return;
  PlugInEntry* e = chain_->pc_PlugIns[static_cast<size_t>(row)].get();
  // Closing a page only hides it, so pie_Window still points at a living page that can be shown
  // again.
  if (auto* page = static_cast<CPlugInPropertiesDlg*>(e->pie_Window)) {
    page->show();
    page->raise();
  } else {
    OpenProperties(e);
  }
  entries_->setCurrentRow(row);
}

// Overwrites pie_Window, so it is meant for an entry without a page. The page belongs to this
// dialog as its Qt parent; the entry merely points at it.
void CPlugInDialog::OpenProperties(PlugInEntry* e) {
  lv2::Instance* inst = e->pie_Instance[0].get();
  if (!inst || (inst->Controls().empty() && inst->Presets().empty())) {
    MessageBoxText("No special property page available!");
    return;
  }
  auto* page = new CPlugInPropertiesDlg(e, this);
  e->pie_Window = page;
  page->move(0, 40);
  page->show();
}

void CPlugInDialog::DeleteLast() {
  const bool wasTesting = testing_;
  StopTest();
  if (!chain_->pc_PlugIns.empty()) {
    PlugInEntry* e = chain_->pc_PlugIns.back().get();
    // The page holds a pointer to its entry, so it goes before the entry does. Deleting a null
    // page does nothing.
    delete static_cast<CPlugInPropertiesDlg*>(e->pie_Window);
    plugins::RemoveLastPlugIn(chain_);
    plugins::ChainChanged(chain_);
    // takeItem hands the item over to the caller, who has to delete it. With the list empty the
    // next row is -1, which selects nothing.
    delete entries_->takeItem(entries_->count() - 1);
    entries_->setCurrentRow(entries_->count() - 1);
    UpdateTitle();
  }
  if (wasTesting) Test();
}

// Runs while the entries still exist. The cleared pointers make a second call harmless and let
// ReopenEntry build a new page.
void CPlugInDialog::CloseEntryWindows() {
  for (auto& e : chain_->pc_PlugIns) {
    delete static_cast<CPlugInPropertiesDlg*>(e->pie_Window);
    e->pie_Window = nullptr;
  }
}

// Does nothing when no test runs, so callers need not ask first. The play ends before the test
// that BeginPlugInTest set up.
void CPlugInDialog::StopTest() {
  if (!testing_) return;
  testing_ = false;
  StopTestPlay();
  plugins::EndPlugInTest();
}

// A second press stops the test; if something else is playing, the press stops that and starts
// nothing.
void CPlugInDialog::Test() {
  if (!IsOffline()) return;
  if (testing_) return StopTest();
  if (IsPlaying) return StopTestPlay();
  ProjektInfo* p = projekt_;
  const int channels = plugins::ProjektChainChannels(p);
  if (!p || channels == 0) return;
  // The range may run backwards: 5000 to 1000 is tested as 1000 to 5000. An empty range means the
  // whole project.
  int32_t left = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  int32_t right = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (left == right) left = 0, right = p->pi_Size;
  if (!plugins::BeginPlugInTest(p, left, right)) return;
  p->pi_PlayOptions &= ~0x40u;
  // testing_ is set only when the play has started, so each successful BeginPlugInTest is matched
  // by one EndPlugInTest, here or in StopTest.
  if (StartTestPlay(p, reinterpret_cast<MsgWindow>(window_), PU_TEST_PLUGIN, channels))
    testing_ = true;
  else
    plugins::EndPlugInTest();
}

void CPlugInDialog::Preview() {
  if (!IsOffline()) return;
  StopTest();
  PreviewEffect(projekt_, FX_PLUGIN, nullptr);
}

// OK, Cancel and the window's close button all end here. On an offline chain only OK stores the
// Create Copy choice. On a mixer chain the result makes no difference: edits are already in the
// chain.
void CPlugInDialog::done(int result) {
  StopTest();
  if (IsOffline()) {
    if (result == QDialog::Accepted) SetCreateCopyBit(FX_PLUGIN, createCopy_->isChecked());
    CloseEntryWindows();
    QDialog::done(result);
    return;
  }
  // A mixer chain: with plug-ins the dialog only hides; empty, the chain goes.
  hide();
  if (chain_->pc_PlugIns.empty()) {
    PlugInChain** slot = slot_;
    plugins::DestroyPlugInChain(slot);  // closes this dialog too
  }
}

namespace {

CPlugInDialog* DialogOf(PlugInChain* chain) { return chain ? static_cast<CPlugInDialog*>(chain->pc_Window) : nullptr; }

struct Dialogs final : PlugInDialogs {
  int RunPlugInDialog(ProjektInfo* projekt) override {
    // A reference to the host's own pointer: a chain made by NewOfflineChain shows up in it, and
    // its address serves as the dialog's slot.
    PlugInChain*& offline = plugins::OfflinePlugInChain();
    if (!offline) plugins::NewOfflineChain(projekt);
    int result = 0;
    {
      // The inner block destroys the dialog before DestroyOfflineChain runs, because its
      // destructor still reads the chain. After OK the chain stays for the effect to use.
      CPlugInDialog dialog(&offline, projekt, QApplication::activeWindow());
      result = dialog.exec() == QDialog::Accepted ? 1 : 0;
    }
    if (!result) plugins::DestroyOfflineChain();
    return result;
  }
  void OpenPlugInWindow(PlugInChain** slot) override {
    if (!slot || !*slot) return;
    // A mixer dialog that was closed is only hidden and is found again here; a new one enters
    // itself in pc_Window.
    CPlugInDialog* d = DialogOf(*slot);
    if (!d) d = new CPlugInDialog(slot, (*slot)->pc_Projekt, QApplication::activeWindow());
    d->show();
    d->raise();
  }
  void ClosePlugInWindows(PlugInChain* chain) override {
    CPlugInDialog* d = DialogOf(chain);
    if (!d) return;
    // Pages go first, while the dialog still knows the chain. Then both pointers are cut, since
    // the dialog's destructor runs later from the event loop, when the chain may be gone.
    d->CloseEntryWindows();
    chain->pc_Window = nullptr;
    d->ForgetChain();
    // Not deleted inside its own handlers: the event loop does it.
    d->hide();
    d->deleteLater();
  }
};

}  // namespace

void InstallPlugInDialogs() {
  // Static, because the service keeps using the object after this function returns.
  static Dialogs dialogs;
  Service<PlugInDialogs>::Install(&dialogs);
}
