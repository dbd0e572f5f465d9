// The VIP object editors in the real program with its Qt services: File >
// New VIP through "Setup for new VIP" filled by the user, then an object of
// it given a crossfade through Edit > Crossfade and a fade-out curve through
// the Object Editor, each answered in its window as it comes up; Undo and
// Redo step over both.
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QCheckBox>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QMouseEvent>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/playcontrol.h"
#include "model/base/pools.h"
#include "model/base/samplebase.h"
#include "model/base/settings.h"
#include "model/project/objects.h"
#include "edit/take_manager.h"
#include "model/project/projekt.h"
#include "model/project/ranges.h"
#include "model/project/viptypes.h"
#include "model/project/undo.h"
#include "model/project/viewsection.h"
#include "model/store/sample.h"
#include "shell/app.h"
#include "shell/playback.h"
#include "shell/ui/program/install_list.h"
#include "shell/tev4doc.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_services.h"
#include "tests/shell/ui/drive_support.h"
#include "tests/support/core_fixture.h"
#include "tests/support/projekt_builder.h"

namespace {

// The user at a window of the given name: does what the test says once it
// comes up modally (polled, so the command's modal loop is running).
class AtWindow {
 public:
  AtWindow(const char* name, std::function<void(QWidget*)> act)
      : name_(name), act_(std::move(act)), answerer_([this](const QWidget* w) {
          return !done_ && w->objectName() == name_;
        }) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || w->objectName() != name_ || done_) return;
      done_ = true;
      act_(w);
    });
    timer_.start();
  }
  bool Done() const { return done_; }

 private:
  QString name_;
  std::function<void(QWidget*)> act_;
  QTimer timer_;
  bool done_ = false;
  ModalAnswerer answerer_;
};

template <typename T>
T* Find(QWidget* w, int id) {
  T* c = w->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

class VipEditorsDriveTest : public FrameDriveTest {
 protected:
  VipEditorsDriveTest() : FrameDriveTest("vip_editors_drive", 1000, 700) {}
  // File > New VIP, answered in its dialog: "4 Tracks" of stereo tracks
  // named Song.
  ProjektInfo* NewVip() {
    TheSettings.VipDirectory = home->Work();
    AtWindow user("127", [](QWidget* w) {
      Find<QRadioButton>(w, 156)->click();
      Find<QLineEdit>(w, 252)->setText("Song");
      Find<QPushButton>(w, 1)->click();
    });
    EXPECT_TRUE(frame->ExecuteCommand(32907));
    EXPECT_TRUE(user.Done());
    return FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list);
  }
  // Two pieces of a stereo wave side by side on the VIP's first track, both
  // selected, with an undo level as placing them through a command makes;
  // then the VIP's window is the active one.
  void PlacePieces(ProjektInfo* vip, PlayListEntry* (&pieces)[2]) {
    const std::string wave = WriteStereoWave16((home->Dir() / "tone.wav").string(), 88200, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 3000), static_cast<int16_t>(i % 2000)};
    });
    source = OpenDocumentFile(wave);
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 2; ++i) {
      PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
      o->ple_Projekt = source;
      o->ple_Sample = LockSample(GetTrack(source, 0));
      o->ple_StartSample = 44100 * i;
      o->ple_EndSample = 44100 * (i + 1);
      o->ple_Position = 44100 * i;
      o->ple_EndPosition = 44100 * (i + 1);
      o->ple_Flags = PLE_SELECTED;
      std::snprintf(o->ple_Name, sizeof o->ple_Name, "piece%d", i);
      InsertObjectSorted(o, GetTrack(vip, 0));
      pieces[i] = o;
    }
    CreateUndoProjekt(vip);
    CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
    ASSERT_NE(window, nullptr);
    window->mdiArea()->setActiveSubWindow(window);
    QApplication::processEvents();
  }
  ProjektInfo* source = nullptr;
};

TEST_F(VipEditorsDriveTest, NewVipThroughItsDialogThenACrossfadeAndAFadeCurveThroughTheEditors) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  EXPECT_EQ(vip->pi_Name, "Song.VIP");
  EXPECT_EQ(vip->pi_Tracks.count, 4);
  EXPECT_EQ(vip->pi_VIPType, 6);
  PlayListEntry* pieces[2] = {};
  PlacePieces(vip, pieces);
  const int levels = vip->pi_UndoList.count;
  TheSettings.CrossFadeTime = 100;
  {
    AtWindow user("1543", [](QWidget* w) {
      Find<QPushButton>(w, 151)->click();  // fade-out "Log."
      Find<QPushButton>(w, 1)->click();    // "Crossfade on"
    });
    ASSERT_TRUE(frame->ExecuteCommand(32921));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(pieces[1]->ple_FadeIn, 4410);
  EXPECT_TRUE(pieces[1]->ple_Flags & PLE_CROSSFADE);
  EXPECT_EQ(pieces[1]->ple_FadeOutCurve, -100);
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  {
    AtWindow user("1556", [](QWidget* w) {
      Find<QPushButton>(w, 147)->click();  // fade-out "Exp."
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32973));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(pieces[0]->ple_FadeOutCurve, 100);
  EXPECT_EQ(vip->pi_Changes, 2);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 2);
  // Undo steps back over the curve, then over the crossfade; Redo brings them.
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  PlayListEntry* first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_FadeOutCurve, -100);
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(NextEntry(first)->ple_FadeIn, 0);
  ASSERT_TRUE(frame->ExecuteCommand(32969));
  ASSERT_TRUE(frame->ExecuteCommand(32969));
  first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  EXPECT_EQ(first->ple_FadeOutCurve, 100);
  EXPECT_EQ(NextEntry(first)->ple_FadeIn, 4410);
}

}  // namespace

namespace {

// Objectname, the Object Manager's search, the draw modes (Shift+Tab), the
// Take Manager's Replace and the original positions, each through its
// command and window in the running program.
TEST_F(VipEditorsDriveTest, ObjectNamesManagerDrawModesTakesAndOriginalPositions) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  PlayListEntry* pieces[2] = {};
  PlacePieces(vip, pieces);
  pieces[1]->ple_Flags = 0;
  const int levels = vip->pi_UndoList.count;
  {
    AtWindow user("121", [](QWidget* w) {
      Find<QLineEdit>(w, 101)->setText("Take lead");
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32911));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_STREQ(pieces[0]->ple_Name, "Take lead");
  EXPECT_STREQ(pieces[1]->ple_Name, "piece1");
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);
  pieces[0] = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  pieces[1] = NextEntry(pieces[0]);
  {
    AtWindow user("144", [](QWidget* w) {
      Find<QLineEdit>(w, 269)->setText("piece");
      Find<QPushButton>(w, 268)->click();
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32981));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_FALSE(pieces[0]->ple_Flags & PLE_SELECTED);
  EXPECT_TRUE(pieces[1]->ple_Flags & PLE_SELECTED);
  EXPECT_EQ(vip->pi_Changes, 1);  // the name; the selection counts nothing
  TheSettings.ObjectDef2 = WINFLAG_CHANGEMOUSE | WINFLAG_SLOTS;
  {
    AtWindow user("122", [](QWidget* w) {
      Find<QCheckBox>(w, 245)->click();
      Find<QRadioButton>(w, 133)->click();
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(32948));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(TheSettings.ObjectDef2, WINFLAG_SLOTS);
  EXPECT_EQ(vip->pi_DisplayMode, 1);

  // A take of the source from 4000 on, recorded at 0 on the VIP's first
  // track: Replace makes the selected piece (shortened to 44100..80000)
  // play the part of it that lies under it.
  pieces[1]->ple_EndPosition = 80000;
  pieces[1]->ple_EndSample = 80000;
  EntryDescriptor d{4000, 88200, 0, 0, "Take2"};
  PlayListEntry* take = NewRangeEntry(source, &d);
  ASSERT_NE(take, nullptr);
  take->ple_OrgPosition = 0;
  take->ple_OrgTrack = 0;
  TheSettings.ObjectReplaceFlags = kTakeMatchTime;
  {
    AtWindow user("2107", [](QWidget* w) {
      auto* list = w->findChild<QTreeWidget*>("496");
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->topLevelItemCount(), 1);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                        list->visualItemRect(list->topLevelItem(0)).center());
      Find<QPushButton>(w, 3)->click();
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(33394));
    EXPECT_TRUE(user.Done());
  }
  EXPECT_EQ(pieces[1]->ple_StartSample, 48100);
  EXPECT_EQ(pieces[1]->ple_EndSample, 84000);
  EXPECT_EQ(vip->pi_Changes, 2);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 2);

  // Set New Original Position, a move away, and back again.
  ASSERT_TRUE(frame->ExecuteCommand(33397));
  EXPECT_EQ(pieces[1]->ple_OrgPosition, 44100);
  pieces[1]->ple_Position += 1000;
  pieces[1]->ple_EndPosition += 1000;
  ASSERT_TRUE(frame->ExecuteCommand(33395));
  EXPECT_EQ(pieces[1]->ple_Position, 44100);
  EXPECT_EQ(vip->pi_Changes, 4);
}

}  // namespace

namespace {

std::vector<std::string> Spans(SampleInfo* t) {
  std::vector<std::string> out;
  for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o))
    out.push_back(std::to_string(o->ple_Position) + "-" + std::to_string(o->ple_EndPosition));
  return out;
}

// A mouse button pressed or let go over the view with the buttons then held.
void Mouse(QWidget* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
  QMouseEvent e(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(view, &e);
}

// View > VIP Display Mode of a VIP's window: Mode 1, Mode 2, Switch Modes and
// Definition..., the mode in use checked; each item does its work.
// The Take Manager works on a selected object: without one it is greyed,
// and where unavailable commands are left enabled it says why.
TEST_F(VipEditorsDriveTest, TakeManagerWithoutASelectedObjectIsGreyedOrSaysWhy) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  PlayListEntry* pieces[2] = {};
  PlacePieces(vip, pieces);
  EXPECT_TRUE(frame->QueryCommandState(33394).Enabled());
  pieces[0]->ple_Flags = pieces[1]->ple_Flags = 0;
  EXPECT_FALSE(frame->QueryCommandState(33394).Enabled());
  TheSettings.Flags &= ~FLAGS_DISABLE_UNAVAILABLE;
  ASSERT_TRUE(frame->QueryCommandState(33394).Enabled());
  User user;
  ASSERT_TRUE(frame->ExecuteCommand(33394));
  EXPECT_EQ(user.messages, std::vector<std::string>{"No objects selected"});
  EXPECT_TRUE(user.unexpected.empty());
}

TEST_F(VipEditorsDriveTest, TheViewMenusVipDisplayModeItemsSwitchAndDefineTheModes) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  QMenu* modes = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu() && top->text().remove('&') == "View")
      for (QAction* a : top->menu()->actions())
        if (a->menu() && a->text().remove('&') == "VIP Display Mode") modes = a->menu();
  ASSERT_NE(modes, nullptr);
  std::vector<int> ids;
  for (QAction* a : modes->actions()) ids.push_back(a->data().toInt());
  ASSERT_EQ(ids, (std::vector<int>{32946, 32947, 32949, 32948}));
  QAction* mode1 = modes->actions()[0];
  Q_EMIT modes->aboutToShow();
  EXPECT_TRUE(mode1->isChecked());
  modes->actions()[1]->trigger();
  EXPECT_EQ(vip->pi_DisplayMode, 1);
  Q_EMIT modes->aboutToShow();
  EXPECT_FALSE(mode1->isChecked());
  modes->actions()[2]->trigger();
  EXPECT_EQ(vip->pi_DisplayMode, 0);
  AtWindow user("122", [](QWidget* w) { Find<QPushButton>(w, 2)->click(); });
  Q_EMIT modes->aboutToShow();
  ASSERT_TRUE(modes->actions()[3]->isEnabled());
  modes->actions()[3]->trigger();
  EXPECT_TRUE(user.Done());
}

// In the mixed mouse mode, the right button pressed on an object takes it;
// the left one pressed while the right is held opens the Object Editor on
// it, whose "No Fade In" and a fade-out curve reach that object alone; Undo
// takes the curve back.
TEST_F(VipEditorsDriveTest, ALeftClickWithTheRightButtonHeldOpensTheObjectEditorOnTheObject) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  PlayListEntry* pieces[2] = {};
  PlacePieces(vip, pieces);
  for (PlayListEntry* o : pieces) {
    o->ple_Flags = 0;
    o->ple_FadeIn = 2000;
  }
  vip->pi_Size = 88200;
  TheSettings.MouseMode = 0;
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(frame->ExecuteCommand(32775));  // View > Horizontally > Show All
  QWidget* view = window->View();
  view->grab();
  ViewSection* s = TrackSection(GetTrack(vip, 0), 0);
  ASSERT_NE(s, nullptr);
  ASSERT_GT(s->vs_Width, 100);
  const QPoint at(SampleToX(s, 22050), s->vs_Y + s->vs_Height - 4);
  ASSERT_LT(at.x(), SampleToX(s, 44100));
  const int levels = vip->pi_UndoList.count;
  {
    AtWindow user("1556", [](QWidget* w) {
      Find<QPushButton>(w, 199)->click();  // "No Fade In "
      Find<QPushButton>(w, 147)->click();  // fade-out "Exp."
      Find<QPushButton>(w, 1)->click();
    });
    Mouse(view, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
    EXPECT_TRUE(pieces[0]->ple_Flags & PLE_SELECTED);
    Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, at);
    EXPECT_TRUE(user.Done());
    Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, at);
    Mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
    QApplication::processEvents();
  }
  pieces[0] = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  pieces[1] = NextEntry(pieces[0]);
  EXPECT_EQ(pieces[0]->ple_FadeIn, 0);
  EXPECT_EQ(pieces[0]->ple_FadeOutCurve, 100);
  EXPECT_EQ(pieces[1]->ple_FadeIn, 2000);
  EXPECT_EQ(pieces[1]->ple_FadeOutCurve, 0);
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-44100", "44100-88200"}));
  // "No Fade In" is a level of its own, OK's curve another.
  EXPECT_EQ(vip->pi_UndoList.count, levels + 2);
  EXPECT_EQ(vip->pi_Changes, 2);
  ASSERT_TRUE(frame->ExecuteCommand(32968));
  PlayListEntry* first = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_FadeOutCurve, 0);
  EXPECT_EQ(first->ple_FadeIn, 0);
}

// Object > Cutting Objects > Duplicate Objects multiple...: two copies of
// both pieces 100000 samples apart typed into the window; every object of
// one new group, the VIP grown to its new end; Undo takes the copies away,
// Redo brings them back.
TEST_F(VipEditorsDriveTest, MultipleObjectCopyThroughItsWindowMakesOneGroupOfCopiesUndoneAndRedone) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  PlayListEntry* pieces[2] = {};
  PlacePieces(vip, pieces);
  vip->pi_Size = 88200;
  const int levels = vip->pi_UndoList.count;
  {
    AtWindow user("162", [](QWidget* w) {
      auto* delta = Find<QLineEdit>(w, 205);
      delta->clear();
      QTest::keyClicks(delta, "100000");
      Q_EMIT delta->editingFinished();
      auto* number = Find<QLineEdit>(w, 263);
      EXPECT_EQ(number->text(), "10");
      number->clear();
      QTest::keyClicks(number, "2");
      Q_EMIT number->editingFinished();
      // The duration follows the number and the delta.
      EXPECT_EQ(Find<QLineEdit>(w, 213)->text().remove(QRegularExpression("[^0-9]")), "200000");
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(33023));
    EXPECT_TRUE(user.Done());
  }
  SampleInfo* track = GetTrack(vip, 0);
  EXPECT_EQ(Spans(track), (std::vector<std::string>{"0-44100", "44100-88200", "100000-144100", "144100-188200",
                                                     "200000-244100", "244100-288200"}));
  std::set<int> groups;
  for (auto* o = FirstEntry<PlayListEntry>(&track->si_Objects.list); o; o = NextEntry(o)) {
    groups.insert(o->ple_Group);
    EXPECT_TRUE(o->ple_Flags & PLE_SELECTED);
  }
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NE(*groups.begin(), 0);
  EXPECT_EQ(vip->pi_Size, 400000);
  EXPECT_EQ(vip->pi_Changes, 1);
  EXPECT_EQ(vip->pi_UndoList.count, levels + 1);

  ASSERT_TRUE(frame->ExecuteCommand(32968));
  EXPECT_EQ(Spans(GetTrack(vip, 0)), (std::vector<std::string>{"0-44100", "44100-88200"}));
  for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o))
    EXPECT_EQ(o->ple_Group, 0);
  ASSERT_TRUE(frame->ExecuteCommand(32969));
  EXPECT_EQ(Spans(GetTrack(vip, 0)).size(), 6u);
}

}  // namespace

namespace {

// Tools > Take Manager... > Statistic (verbose) on a take of a two-track
// record project: both objects of the pair keep the take's original track,
// time and position, so Object > Object to Original Position moves the pair
// back together.
TEST_F(VipEditorsDriveTest, StatisticKeepsTheTakeOfBothObjectsOfAPairAndTheyMoveBackTogether) {
  ProjektInfo* vip = NewVip();
  ASSERT_NE(vip, nullptr);
  ProjektInfo* takes = ProjektBuilder("TAKES").Tracks(2).Length(88200).Rate(44100).Folder(home->Work()).Make();
  ASSERT_NE(takes, nullptr);
  EntryDescriptor d{4000, 48100, 0, 0, "Take1"};
  PlayListEntry* take = NewRangeEntry(takes, &d);
  ASSERT_NE(take, nullptr);
  take->ple_Flags |= PLE_TAKE;
  take->ple_OrgTrack = 2;
  take->ple_OrgPosition = 30000;
  take->ple_TakeTime = 1700000000;
  // The object the manager opens on: the take's left track in the VIP.
  PlayListEntry* o = CreatePlayListEntry("TEST", __LINE__);
  o->ple_Projekt = takes;
  o->ple_Sample = LockSample(GetTrack(takes, 0));
  o->ple_StartSample = 4000;
  o->ple_EndSample = 48100;
  o->ple_Position = 30000;
  o->ple_EndPosition = 30000 + 44100;
  o->ple_Flags = PLE_SELECTED;
  InsertObjectSorted(o, GetTrack(vip, 0));
  CreateUndoProjekt(vip);
  CTevMDIChildWnd* window = CMainFrame::WindowOf(vip);
  ASSERT_NE(window, nullptr);
  window->mdiArea()->setActiveSubWindow(window);
  QApplication::processEvents();
  TheSettings.ObjectReplaceFlags = 0;
  {
    AtWindow user("2107", [](QWidget* w) {
      Find<QPushButton>(w, 4)->click();  // Statistic (verbose)
      Find<QPushButton>(w, 1)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(33394));
    EXPECT_TRUE(user.Done());
  }
  ProjektInfo* statistic = nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&TheSampleBase->sb_PLProjekts.list); p; p = NextEntry(p))
    if (std::string(p->pi_Name) == "Statistic.VIP") statistic = p;
  ASSERT_NE(statistic, nullptr);
  ASSERT_EQ(statistic->pi_Tracks.count, 2);
  PlayListEntry* pair[2];
  for (int t = 0; t < 2; ++t) {
    pair[t] = FirstEntry<PlayListEntry>(&GetTrack(statistic, t)->si_Objects.list);
    ASSERT_NE(pair[t], nullptr) << t;
    EXPECT_EQ(pair[t]->ple_OrgTrack, 2 + t) << t;
    EXPECT_EQ(pair[t]->ple_TakeTime, 1700000000) << t;
    EXPECT_EQ(pair[t]->ple_OrgPosition, 30000) << t;
    EXPECT_EQ(pair[t]->ple_Position, 30000) << t;
  }
  EXPECT_NE(pair[0]->ple_Group, 0);
  EXPECT_EQ(pair[0]->ple_Group, pair[1]->ple_Group);

  // Both moved away, both selected: the command takes the pair back.
  for (PlayListEntry* e : pair) {
    e->ple_Position += 5000;
    e->ple_EndPosition += 5000;
    e->ple_Flags |= PLE_SELECTED;
  }
  CTevMDIChildWnd* shown = CMainFrame::WindowOf(statistic);
  ASSERT_NE(shown, nullptr);
  shown->mdiArea()->setActiveSubWindow(shown);
  QApplication::processEvents();
  ASSERT_TRUE(frame->ExecuteCommand(33395));
  for (PlayListEntry* e : pair) EXPECT_EQ(e->ple_Position, 30000) << e->ple_Name;
  EXPECT_EQ(pair[0]->ple_EndPosition, pair[1]->ple_EndPosition);
  // The VIPs go before the project their objects play.
  for (CTevMDIChildWnd* w : frame->ProjektWindows())
    if (w->Doc()->Projekt() && w->Doc()->Projekt()->pi_Kind == PROJEKT_VIRTUAL) delete w;
}

}  // namespace
