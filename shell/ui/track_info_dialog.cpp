// Track Info.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "model/store/sample.h"
#include "platform/sys/service.h"
#include "shell/services/automation_dialog.h"
#include "shell/ui/shell_dialogs.h"

namespace {

// Runs a function when the watched edit loses the focus.
class FocusOut : public QObject {
 public:
  FocusOut(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) fn_();
    // The event is passed on, so the edit still does its own focus handling.
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

// Works on its own copy of the record. Name, linking, surround and monitoring reach the track only
// through OK, but the devices, the record file name, mono and RAM are handed to the track
// functions as soon as they change, and Cancel does not take those back.
CTrackInfoDlg::CTrackInfoDlg(const TrackInfoRecord& r, QWidget* parent)
    : SmallDialog("Track Info", parent), record(r) {
  SampleInfo* track = record.track;
  AddEdit(243, "Trackname:", kTrackNameChars)->setText(QString::fromStdString(record.name));
  AddCheck(248, "Linked Tracks")->setChecked(record.linked);
  AddCheck(249, "Surround")->setChecked(record.surround);

  BeginRow();
  QComboBox* play = AddCombo(446, "Play Device:");
  AddButton(462, "All Tracks", [this] { AllTracksPlayDevice(record.projekt, record.track); });
  EndRow();
  BeginRow();
  QComboBox* rec = AddCombo(447, "Record Device:");
  AddButton(463, "All Tracks", [this] { AllTracksRecordDevice(record.projekt, record.track); });
  EndRow();
  // The lists are filled before an index is set, since an empty combo box has nothing to select.
  // The index itself serves as the device number, so the names must stay in the order given.
  for (const std::string& name : PlayDeviceNames()) play->addItem(QString::fromStdString(name));
  for (const std::string& name : RecordDeviceNames()) rec->addItem(QString::fromStdString(name));
  play->setCurrentIndex(track->si_OutputDevice);
  rec->setCurrentIndex(track->si_InputDevice);
  // activated comes only from the user's choice, so setting the index above does not write to the
  // track.
  connect(play, &QComboBox::activated, this, [this](int i) { SetTrackPlayDevice(record.track, i); });
  connect(rec, &QComboBox::activated, this, [this](int i) { SetTrackRecordDevice(record.track, i); });

  QLineEdit* file = AddEdit(123, "Record file name", kRecordFileEditChars);
  file->setText(QString::fromStdString(GetPathFileName(RecordFileNameOf(track))));
  // The edit owns the filter, so the captured pointer lives as long as the filter does. On
  // leaving, the typed name is replaced by whatever TakeRecordFileName returns.
  file->installEventFilter(new FocusOut(file, [this, file] {
    file->setText(QString::fromStdString(TakeRecordFileName(record.track, file->text().toStdString())));
  }));
  AddButton(448, "?", [] {})->hide();
  QCheckBox* mono = AddCheck(251, "Record Mono");
  mono->setChecked(record.recordMono);
  // Even when hidden, the box keeps its state, and Validate reads the same value back.
  mono->setVisible(TrackShowsRecordMono(track));
  connect(mono, &QCheckBox::clicked, this, [this](bool on) {
    SetTrackRecordMono(record.track, on);
    record.recordMono = on;
  });
  QCheckBox* ram = AddCheck(252, "Record RAM");
  ram->setChecked(record.recordRam);
  connect(ram, &QCheckBox::clicked, this, [this, file](bool on) {
    // Switching RAM recording can give another file name, so the edit shows the one returned.
    file->setText(QString::fromStdString(SetTrackRecordRam(record.track, on)));
    record.recordRam = on;
  });
  AddButton(610, "VUD-Avoviru Automation...", [this] {
    RunAutomationSettingsDialog(record.projekt, record.track);
  })->setEnabled(Service<ShellAutomationDialog>::Installed());
  AddCheck(634, "Enable Movik Monitoring")->setChecked(record.monitoring);
  AddClosing(kIdOk, "OK");
  AddClosing(kIdCancel, "Cancel");
  AddClosing(57670, "&Help")->setEnabled(false);
}

bool CTrackInfoDlg::Validate() {
  // Runs on OK, while the controls still exist; ShowTrackInfo reads the record after the run.
  record.name = Ctl<QLineEdit>(243)->text().toStdString();
  record.linked = Ctl<QCheckBox>(248)->isChecked();
  record.surround = Ctl<QCheckBox>(249)->isChecked();
  record.recordMono = Ctl<QCheckBox>(251)->isChecked();
  record.recordRam = Ctl<QCheckBox>(252)->isChecked();
  record.monitoring = Ctl<QCheckBox>(634)->isChecked();
  return true;
}

void ShowTrackInfo(ProjektInfo* projekt, SampleInfo* track) {
  if (!projekt || !track) return;
  CTrackInfoDlg d(FillTrackInfo(projekt, track));
  // With any result other than OK the edited record is dropped.
  if (RunModal(d) == kIdOk) ApplyTrackInfo(d.record);
}
