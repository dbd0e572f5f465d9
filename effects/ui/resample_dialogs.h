#pragma once
// The windows of the time and pitch effects: Resampling / Time Stretching /
// Pitch Shifting (110), Change Sample Rate (1563) and DSP 4 (1559), each a
// view of its record in effects/resample_dialog.h: the rules run on the
// record and the window shows the texts, checks and enabled states it
// leaves. Installed behind EffectResampleDialogs. ui thread.
#include <QDialog>
#include <functional>

struct DialogFields;

// The controls of a dialog by id, kept in step with a record's fields.
class RecordDialog : public QDialog {
 public:
  RecordDialog(DialogFields& fields, const char* id, const char* title, QWidget* parent);
  // The record's texts, checks and enabled states into the controls.
  void Show();

 protected:
  // What the user typed in an edit into the record.
  void Take(int id);
  DialogFields& fields_;
};

void InstallResampleDialogs();
