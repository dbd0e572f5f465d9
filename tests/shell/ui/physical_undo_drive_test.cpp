// Undo of the physical projects as a user meets it on the real main window:
// with the undo copy off (as a new start has it) Edit > Undo is greyed; File
// > Preferences > Undo Definitions switches it on for HD and RAM projects;
// then a wave opened in place, a wave imported as an HD project and one
// imported as a RAM project each go through an in-place Compressor, Edit >
// Delete and Edit > Cut, and Edit > Undo (from the menu, Ctrl+Z or
// Alt+Backspace) brings back their length and their data, the wave's file
// and the HD project's files byte for byte; Undo once more brings the edit
// back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/store/sample.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/ui/small_dialog.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImport = 32803, kUndoOptions = 32970, kCompressor = 33053, kDelete = 32804, kCut = 57635,
              kUndo = 32968;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frame i: a saw on each side, unlike each other and unlike any edit's.
std::pair<int16_t, int16_t> Frame(int32_t i) {
  return {static_cast<int16_t>((i % 441) * 60 - 13000), static_cast<int16_t>(9000 - (i % 300) * 50)};
}

class PhysicalUndoDriveTest : public ProgramDriveTest {
 protected:
  PhysicalUndoDriveTest() : ProgramDriveTest("physical_undo_drive") {}

  // What the user can check of a project: its length, its data and the
  // bytes of its sample files on the disk (a wave's own file, an HD
  // project's channel files; a RAM project has none until saved). The
  // project file and the overviews keep the view and the counts too.
  struct State {
    int32_t size = 0;
    std::vector<int16_t> data;
    std::map<std::string, std::string> files;
    bool operator==(const State&) const = default;
  };
  State Now(ProjektInfo* p) {
    WriteAllPagesForPI(p);
    State s{p->pi_Size, TrackValues(GetTrack(p, 0)), {}};
    if (p->pi_Mode & MEM_HD)
      for (const auto& e : fs::directory_iterator(p->pi_Directory)) {
        const std::string name = e.path().filename().string(), ext = e.path().extension().string();
        if (name.rfind(fs::path(p->pi_Name).stem().string(), 0) == 0 && (ext == ".wav" || ext.rfind(".S", 0) == 0))
          s.files[name] = Bytes(e.path());
      }
    return s;
  }

  ProjektInfo* Import(const std::string& wave, const char* kind, const std::string& name) {
    user.names = {wave};
    if (!name.empty()) user.names.push_back(name);
    user.acceptOpenButton = true;
    user.presses = {kind};
    app->Frame()->ExecuteCommand(kImport);
    QApplication::processEvents();
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) {
      ProjektInfo* p = w->Doc()->Projekt();
      if (p->pi_Kind == PROJEKT_PHYSICAL && fs::path(p->pi_Name).stem() == fs::path(name.empty() ? wave : name).stem() &&
          ((p->pi_Mode & MEM_HD) != 0) == (std::string(kind) == "HD-Project") && !(p->pi_Mode & MEM_WAVE))
        return p;
    }
    return nullptr;
  }

  User user;
};

TEST_F(PhysicalUndoDriveTest, UndoBringsBackWaveHdAndRamProjectsAfterEachEdit) {
  constexpr int32_t kFrames = 3 * 44100;
  CMainFrame* f = app->Frame();
  ProjektInfo* wave = Open("take.wav", kFrames, Frame);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->pi_Mode & MEM_HD);
  const std::string source = WriteStereoWave16(program->Home().Work() + "source.wav", kFrames, Frame);
  ProjektInfo* hd = Import(source, "HD-Project", program->Home().Work() + "song.HDP");
  ASSERT_NE(hd, nullptr) << ::testing::PrintToString(user.seen);
  ProjektInfo* ram = Import(source, "RAM-Project", "");
  ASSERT_NE(ram, nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_FALSE(ram->pi_Mode & MEM_HD);

  // A new start keeps no undo copy of physical projects: Edit > Undo is
  // greyed after an edit.
  ASSERT_EQ(TheSettings.UndoFlags, static_cast<uint32_t>(UNDO_VIP));
  ASSERT_NO_FATAL_FAILURE(Activate(wave));
  wave->pi_RangeInfo.ri_Left = 44100;
  wave->pi_RangeInfo.ri_Right = 88200;
  const State untouched = Now(wave);
  ASSERT_TRUE(f->ExecuteCommand(kDelete));
  ASSERT_EQ(wave->pi_Size, kFrames - 44100);
  EXPECT_FALSE(f->QueryCommandState(kUndo).Enabled());
  EXPECT_EQ(GetUndoBackup(), nullptr);

  // File > Preferences > Undo Definitions...: both physical switches on.
  std::vector<std::string> offered;
  user.answer = [&](QDialog* d) {
    if (d->windowTitle() != "Undo Options") return false;
    for (int id : {176, 178}) {
      auto* box = d->findChild<QCheckBox*>(SmallDialog::IdName(id));
      EXPECT_NE(box, nullptr) << id;
      if (!box) continue;
      EXPECT_TRUE(box->isVisibleTo(d)) << id;
      if (auto* group = box->parentWidget()) offered.push_back(group->property("title").toString().toStdString());
      box->setChecked(true);
    }
    if (auto* ok = d->findChild<QAbstractButton*>(SmallDialog::IdName(1))) ok->click();
    return true;
  };
  ASSERT_TRUE(f->ExecuteCommand(kUndoOptions));
  EXPECT_EQ(TheSettings.UndoFlags, static_cast<uint32_t>(UNDO_VIP | UNDO_HD | UNDO_RAM));
  EXPECT_EQ(offered, (std::vector<std::string>{"HD-Projects", "RAM-Projects"}));

  // The compressor in place over the selection.
  const auto compress = [&](QDialog* d) {
    if (d->objectName() != "169") return false;
    d->findChild<QRadioButton*>("265")->click();
    d->findChild<QLineEdit*>("271")->setText("-30");
    d->findChild<QLineEdit*>("274")->setText("4");
    d->findChild<QCheckBox*>("302")->setChecked(false);
    QTimer::singleShot(0, d, [d] { d->findChild<QAbstractButton*>("1")->click(); });
    return true;
  };
  struct Edit {
    const char* name;
    int command;
    int32_t shorter;
  };
  const Edit edits[] = {{"Compressor in place", kCompressor, 0},
                        {"Edit > Delete 44100-88200", kDelete, 44100},
                        {"Edit > Cut 44100-88200", kCut, 44100}};
  enum class Road { Menu, CtrlZ, AltBackspace };
  int road = 0;
  for (ProjektInfo* p : {wave, hd, ram}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(p->pi_Name + ": " + e.name);
      ASSERT_NO_FATAL_FAILURE(Activate(p));
      p->pi_RangeInfo.ri_Left = 44100;
      p->pi_RangeInfo.ri_Right = 88200;
      const State before = Now(p);
      user.answer = compress;
      ASSERT_TRUE(f->QueryCommandState(e.command).Enabled());
      ASSERT_TRUE(f->ExecuteCommand(e.command));
      const State edited = Now(p);
      ASSERT_EQ(edited.size, before.size - e.shorter);
      ASSERT_NE(edited, before);

      ASSERT_TRUE(f->QueryCommandState(kUndo).Enabled());
      QWidget* view = CMainFrame::WindowOf(p)->View();
      view->setFocus();
      switch (static_cast<Road>(road++ % 3)) {
        case Road::Menu: ASSERT_TRUE(f->ExecuteCommand(kUndo)); break;
        case Road::CtrlZ: QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); break;
        case Road::AltBackspace: QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier); break;
      }
      QApplication::processEvents();
      // The same window shows the project as it was, its files too.
      EXPECT_EQ(f->MdiArea()->activeSubWindow(), CMainFrame::WindowOf(p));
      EXPECT_EQ(p->pi_Size, before.size);
      EXPECT_TRUE(Now(p) == before);
      // Undo again: the edit is back.
      ASSERT_TRUE(f->ExecuteCommand(kUndo));
      EXPECT_TRUE(Now(p) == edited);
      ASSERT_TRUE(f->ExecuteCommand(kUndo));
      EXPECT_TRUE(Now(p) == before);
    }
  }
  // The wave's first Delete, made without an undo copy, stays.
  EXPECT_NE(Now(wave).size, untouched.size);
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

}  // namespace
