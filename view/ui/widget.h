#pragma once
// The drawing area of a project window. It shows the window's back buffer,
// lays the window out and draws it anew on a new size, and makes its project
// the current one when it gains the focus (fully) or is clicked while another
// window has it (without the title update and the pending operation). The
// mouse work goes to view/mouse.h in section coordinates (swapped in a
// vertical window) with the key flags of the buttons and modifiers; a left
// drag that may end over another project window is delivered there. The
// space bar and the middle button start and stop playback. Files dropped onto
// a VIP's track are placed there as objects. The shell's view
// of a project window derives from it. ui thread.
#include <QPoint>
#include <QWidget>

struct ProjektInfo;

// Called at the first mouse move over any project window of a run (the
// frame trims its menus and reloads the shortcuts then); null: nothing.
void SetFirstViewHoverHook(void (*hook)());

// Shows a VIP window's pop-up menu (by its resource name) at a screen point;
// the frame installs it, as the menus and their commands are its own. Null:
// no pop-up.
void SetProjektPopupHook(void (*hook)(ProjektInfo* projekt, const char* menu, QPoint global));

class ProjektViewWidget : public QWidget {
 public:
  explicit ProjektViewWidget(ProjektInfo* projekt, QWidget* parent = nullptr);
  ProjektInfo* Projekt() const { return projekt_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // Files dropped onto a track of a VIP window become objects there, from
  // the sample under the mouse; over any other window the frame opens them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The VIP's track and sample under a point of the window; false off its tracks.
  bool DropPlace(QPoint at, int* track, int32_t* sample) const;
  ProjektInfo* projekt_;
};
