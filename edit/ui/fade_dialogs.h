#pragma once
// The windows of "Crossfade Parameter" (dialog 1543) and the "Object Editor"
// (dialog 1556) over the rules of edit/fade_editors.h. Each draws its curve
// preview into a back buffer the size of its client area (Image()), which
// its paint shows. Controls are named by their ids. ui thread.
#include <QDialog>
#include <QImage>

#include "edit/fade_editors.h"

class QLineEdit;
class QPushButton;
class QScrollBar;

class CFadeCurveDlg : public QDialog {
 public:
  const QImage& Image() const { return image_; }

 protected:
  CFadeCurveDlg(FadeCurveControls& controls, bool crossfade, QWidget* parent);
  // Both scroll bars and fields from the curves, and the preview.
  void Refresh();
  void DrawPreview();
  void paintEvent(QPaintEvent* event) override;
  QPushButton* Button(int id, const char* text, int x, int y, int w = 70);
  QLineEdit* Field(int id, int x, int y, int w = 60);

 private:
  void CurveSide(bool fadeIn, int x, int y);
  FadeCurveControls& controls_;
  bool crossfade_;
  QImage image_;
  QLineEdit* fields_[2] = {};
  QScrollBar* bars_[2] = {};
};

class CCrossfadeDlg : public CFadeCurveDlg {
 public:
  CCrossfadeDlg(CrossfadeEditor& editor, QWidget* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowLength();
  CrossfadeEditor& editor_;
  QLineEdit* length_[4];
};

class CObjectEditorDlg : public CFadeCurveDlg {
 public:
  CObjectEditorDlg(ObjectEditor& editor, QWidget* parent = nullptr);
};

// The preview drawn into the image: the black frame with its dark green
// border, the curves in green.
void DrawFadePreview(QImage& image, const FadePreview& preview);
