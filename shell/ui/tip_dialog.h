#pragma once
// The Tip of the Day window over a TipReader (shell/tips.h). ui thread.
#include <memory>

#include "shell/tips.h"
#include "shell/ui/small_dialog.h"

class QCheckBox;
class QLabel;

class CTipOfTheDayDlg : public SmallDialog {
  Q_OBJECT
 public:
  explicit CTipOfTheDayDlg(std::unique_ptr<TipReader> reader, QWidget* parent = nullptr);
  TipReader& Reader() { return *reader_; }

 protected:
  bool Validate() override;

 private:
  void ShowTip();
  std::unique_ptr<TipReader> reader_;
};

// Start-up: builds the reader (which moves one tip on) and tells whether the
// tip shows; the next RunTipOfTheDay takes that reader.
bool TipShowsAtStartup();
void ShowTipOfTheDay();
