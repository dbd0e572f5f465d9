// The view widget: it shows the back buffer, draws its project on a new size,
// and activation makes its project the current one.
#include "view/ui/widget.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <string>

#include "engine/playcontrol.h"
#include "engine/install.h"
#include "engine/playunit.h"
#include "model/project/viewsection.h"
#include "model/services/mixer.h"
#include "model/store/vpointer.h"
#include "tests/view/ui/qt_app.h"
#include "tests/view/view_fixture.h"
#include "view/redraw.h"
#include "view/services/control.h"
#include "view/services/project_operations.h"
#include "view/services/recording.h"
#include "view/ui/draw/draw.h"
#include "view/ui/view.h"
#include "view/zoom.h"

namespace {
bool g_recording = false;
ProjektInfo* g_mixer = nullptr;
std::string g_sentName;
int g_pendingCalls = 0;
}  // namespace

// The recorder, mixer and shell as these tests need them.
namespace {
struct MixerWindow final : ModelMixerWindow {
  void SetMixerProjekt(ProjektInfo* p) override { g_mixer = p; }
  void ShowMixToFile(ProjektInfo*) override {}
} g_mixerWindow;
}  // namespace

namespace {

struct FakeRecording final : ViewRecording {
  void OrderPunchMarkers(ProjektInfo*) override {}
  bool IsRecording() override { return g_recording; }
};
struct FakeControl final : ViewControl {
  void CmSendFileName(ProjektInfo*, const std::string& path) override { g_sentName = path; }
  void CmSendTrackParameter(int32_t, int32_t) override {}
  void CmSendProjektPosition(ProjektInfo*) override {}
};
struct FakeProjektOperations final : ViewProjektOperations {
  bool CompletePendingProjektOperation(ProjektInfo*) override {
    g_pendingCalls++;
    return false;
  }
  void InsertProjektAtRange(ProjektInfo*) override {}
};
FakeRecording g_recorder;
FakeControl g_control;
FakeProjektOperations g_operations;

class WidgetTest : public ViewTest {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ViewTest::SetUp();
    InstallEngine();
    InstallViewDrawing();
    Service<ViewRecording>::Install(&g_recorder);
    Service<ViewControl>::Install(&g_control);
    Service<ViewProjektOperations>::Install(&g_operations);
    Service<ModelMixerWindow>::Install(&g_mixerWindow);
    TheSettings.ObjectDef1 = 5747;
    g_recording = false;
    g_mixer = nullptr;
    g_sentName.clear();
    g_pendingCalls = 0;
    CurrentProjekt = nullptr;
  }
  void TearDown() override {
    for (ProjektInfo* p : shown) p->pi_DC = p->pi_View = p->pi_Frame = nullptr;
    SetViewPainter(nullptr);
    RangeChangeHook = nullptr;
    RangeSectionHook = nullptr;
    CurrentProjekt = nullptr;
    IsPlaying = 0;
    PlayProjekt = nullptr;
    ViewTest::TearDown();
  }
  static void Focus(QWidget& w) {
    QFocusEvent e(QEvent::FocusIn);
    QCoreApplication::sendEvent(&w, &e);
  }
  static void Click(QWidget& w) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
  }
  std::vector<ProjektInfo*> shown;
};

TEST_F(WidgetTest, ShowsTheBackBufferOfItsLaidOutProject) {
  ProjektInfo* p = MakePhysical("W.RAP", 2, 10000);
  ASSERT_TRUE(p);
  shown.push_back(p);
  ProjektViewWidget w(p);
  w.resize(600, 400);
  QImage screen = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(CanvasOf(p));
  EXPECT_EQ(p->pi_View, &w);
  // The window was laid out from its own size before it was drawn.
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_X, 4);
  EXPECT_EQ(GetTrack(p, 0)->si_Sections[0].vs_Width, 570);
  EXPECT_EQ(screen, CanvasOf(p)->Image());
  // A later redraw through the core lands in the same buffer.
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 5000;
  const QImage before = CanvasOf(p)->Image();
  RedrawProjekt(p);
  EXPECT_NE(CanvasOf(p)->Image(), before);
  EXPECT_EQ(w.grab().toImage().convertToFormat(QImage::Format_RGB32), CanvasOf(p)->Image());
}

TEST_F(WidgetTest, WindowSizedBeforeItsTrackCameIsLaidOutByTheWholeRedraw) {
  ProjektInfo* p = MakePhysical("F.RAP", 1, 10000);
  ASSERT_TRUE(p);
  shown.push_back(p);
  SampleInfo* t = GetTrack(p, 0);
  VPointer* vp = CreateShortPointer(t, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_TRUE(vp);
  for (int32_t i = 0; i < t->si_Length; i++) WriteSample(vp, 20000.0f);
  FreeVPointer(vp, __FILE__, __LINE__);
  // An opened file's window is made, sized, drawn and perhaps painted while
  // its project is still empty; the track that holds the file comes later,
  // never laid out, and the opener's whole redraw must show it.
  const int32_t size = p->pi_Size;
  p->pi_Size = 0;
  ProjektViewWidget w(p);
  w.resize(600, 400);
  w.show();
  QApplication::processEvents();
  p->pi_Size = size;
  ViewSection& s = t->si_Sections[0];
  const ViewSection laidOut = s;
  s.vs_X = s.vs_Y = s.vs_Width = s.vs_Height = 0;
  RedrawProjekt(p);
  const QImage screen = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(s.vs_Width, laidOut.vs_Width);
  int red = 0;  // the ink of "EMPTY"
  for (int y = 0; y < screen.height(); y++)
    for (int x = 0; x < screen.width(); x++) {
      const QRgb c = screen.pixel(x, y);
      red += qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  EXPECT_EQ(red, 0);
  EXPECT_EQ(screen.pixel(s.vs_X + s.vs_Width / 2, s.vs_Y + s.vs_Height / 4), qRgb(0, 0, 0));
}

TEST_F(WidgetTest, ChangedTrackWindowRepaintsTheWholeWindow) {
  ProjektInfo* v = MakeVip(8);
  ASSERT_TRUE(v);
  shown.push_back(v);
  ProjektViewWidget w(v);
  w.resize(600, 500);
  w.grab();
  const int32_t rowHeight = GetTrack(v, 3)->si_Sections[0].vs_Height;
  const QImage before = CanvasOf(v)->Image();
  VertZoomIn(v);  // 8 tracks to the middle 4: laid out and drawn anew at once
  EXPECT_EQ(v->pi_VisibleStartChannels[0], 2);
  EXPECT_GT(GetTrack(v, 3)->si_Sections[0].vs_Height, rowHeight);
  EXPECT_NE(CanvasOf(v)->Image(), before);
  EXPECT_EQ(w.grab().toImage().convertToFormat(QImage::Format_RGB32), CanvasOf(v)->Image());
}

TEST_F(WidgetTest, FocusAndClicksActivateTheProject) {
  ProjektInfo* p = MakePhysical("A.RAP", 1, 1000);
  ProjektInfo* v = MakeVip(2);
  ASSERT_TRUE(p && v);
  ProjektViewWidget wp(p), wv(v);
  p->pi_Directory = "/data/songs";  // the path gets its separator
  Focus(wp);
  EXPECT_EQ(CurrentProjekt, p);
  EXPECT_EQ(TheSampleBase->sb_ActivePhysProjekt, p);
  EXPECT_EQ(g_sentName, "/data/songs/A.RAP");
  EXPECT_EQ(g_pendingCalls, 1);
  // A click activates too, but leaves a pending Link or Append to the focus.
  Click(wv);
  EXPECT_EQ(CurrentProjekt, v);
  EXPECT_EQ(g_mixer, v);
  EXPECT_EQ(TheSampleBase->sb_ActivePhysProjekt, p);
  EXPECT_EQ(g_pendingCalls, 1);
  // While a project plays it stays the current one.
  IsPlaying = 1;  // as the engine holds it while v plays
  PlayProjekt = v;
  Focus(wp);
  EXPECT_EQ(CurrentProjekt, v);
  EXPECT_EQ(TheSampleBase->sb_ActivePhysProjekt, p);
  EXPECT_EQ(g_pendingCalls, 2);
}

TEST_F(WidgetTest, UndoWindowIsMinimisedAndARecordingAsksForARedraw) {
  for (const char* name : {"Undo", "U.RAP"}) {
    ProjektInfo* p = MakePhysical(name, 1, 1000);
    ASSERT_TRUE(p);
    shown.push_back(p);
    QWidget frame;
    ProjektViewWidget w(p, &frame);
    p->pi_Frame = &frame;
    frame.resize(400, 300);
    frame.show();  // its first paint
    EXPECT_EQ(frame.isMinimized(), std::string(name) == "Undo") << name;
    EXPECT_FALSE(p->pi_Flags & PIF_REDRAW);
    g_recording = true;
    OnDraw(p, &w);
    g_recording = false;
    EXPECT_TRUE(p->pi_Flags & PIF_REDRAW);
    p->pi_DC = p->pi_View = p->pi_Frame = nullptr;
  }
}

}  // namespace
