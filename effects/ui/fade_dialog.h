#pragma once
// Dialog 115 "Fade In/Out" over FadeDialogRecord (effects/fade.h): the start
// and end levels and the curve, each an edit with its fader, the preset
// buttons, and the curve plot drawn into a back buffer the size of the
// client area (Image()), which the paint shows. Controls are named by their
// ids. ui thread.
#include <QDialog>
#include <QImage>

#include "effects/fade.h"

class QLineEdit;
class QScrollBar;

class CFadeDlg : public QDialog {
 public:
  explicit CFadeDlg(FadeDialogRecord& record, QWidget* parent = nullptr);

  const QImage& Image() const { return image_; }
  void accept() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // One of the three values: its edit, its fader and how it reaches the record.
  struct Value {
    QLineEdit* edit;
    QScrollBar* fader;
    int offset;  // fader position = value + offset (the curve's is 100)
    int32_t FadeDialogRecord::*member;
  };
  void Set(Value& v, int32_t value, bool writeEdit);
  void Edited(Value& v);
  void DrawCurve();

  FadeDialogRecord& record_;
  QImage image_;
  Value values_[3];
  bool moving_ = false;
};

// The plot into the image: the rectangle filled black with a black border,
// the curve in green.
void DrawFadeCurve(QImage& image, int32_t startPercent, int32_t endPercent, int32_t curve);

// Runs the dialog modally; true on OK (the record as left).
bool RunFadeDialogWindow(FadeDialogRecord& record);
