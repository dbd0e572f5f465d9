// CD writing as a user does it on the real main window, with the image
// recorder: a stereo VIP of three objects with track, subindex and pause
// markers, an ISRC, copy protection and a catalog number written by Tools >
// CD > Make CD... in each of its modes, two copies, and the CD dialogs of the
// Tools > CD menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cd/recorder.h"
#include "platform/cd/burn_session.h"
#include "platform/cd/reader.h"
#include "model/project/objects.h"
#include "model/store/sample.h"
#include "cd/toc_writers.h"
#include "engine/sync/control.h"
#include "model/base/pools.h"
#include "model/base/settings.h"
#include "model/project/cdmarkers.h"
#include "model/project/projekt.h"
#include "model/project/vipinsert.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "platform/cd/image.h"
#include "platform/ipc/ipc.h"
#include "platform/midi/midi.h"
#include "platform/msg/msg.h"
#include "shell/frame.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "shell/tev4doc.h"
#include "shell/ui/status_bar.h"
#include "tests/shell/ui/drive_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

template <class T>
T* Child(QDialog* d, int id) {
  return d->findChild<T*>(QString::number(id));
}

// The name typed into a file dialog's name box, then OK, as a user does it.
// QFileDialog::selectFile leaves a name box that has the focus as it is, and
// whether it has it depends on when the window system activates the dialog:
// then the dialog gave back its own first name.
void TypeNameAndAccept(QFileDialog* files, const std::string& path) {
  auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(QString::fromStdString(path));
  static_cast<QDialog*>(files)->accept();
}

class CdWriteDriveTest : public ::testing::Test {
 protected:
  virtual ProgramStart Start() const { return ProgramStart::Quiet; }
  void SetUp() override {
    if (Start() == ProgramStart::NewUser) {
      starter = std::make_unique<User>();
      starter->failOnUnexpected = false;
      starter->presses = {"&Close"};  // the tip of the day
    }
    program = std::make_unique<RunningProgram>("cd_write", Start());
    ASSERT_TRUE(program->Started());
    images = (program->Home().Dir() / "images").string();
    setenv("TESSAROVEN_CD", "image", 1);
    setenv("TESSAROVEN_CD_IMAGES", images.c_str(), 1);
    ResetCdImage();
    ResetCdDeviceList();
  }
  void TearDown() override {
    ResetCdImage();
    unsetenv("TESSAROVEN_CD");
    unsetenv("TESSAROVEN_CD_IMAGES");
    TheSettings.Flags &= ~kFlagsSealedToc;
    program.reset();
  }
  // Three waves of 5 s in a stereo VIP, one after another, a track marker
  // at each, a subindex 2 s into the first, a 2 s pause before the third;
  // the second track copy protected with an ISRC.
  ProjektInfo* ThreeObjects() {
    const std::string work = program->Home().Work();
    for (int k = 0; k < 3; ++k)
      waves.push_back(WriteStereoWave16(work + "take" + std::to_string(k) + ".wav", 5 * 44100, [k](int32_t i) {
        return std::pair{static_cast<int16_t>((i * (k + 3)) % 20000 - 10000), static_cast<int16_t>((i * 7 + k) % 9000)};
      }));
    ProjektInfo* vip = CreateNewVIP(4, 2);
    for (const std::string& w : waves) OpenPhysProjektFile(w, 1, OPEN_SAMPLEFILE, 1, vip);
    program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
    QApplication::processEvents();
    CMainFrame* frame = program->App().Frame();
    EXPECT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
    auto at = [&](int32_t pos) { vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = pos; };
    at(2 * 44100);
    EXPECT_TRUE(frame->ExecuteCommand(33151));
    for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
      if (IsCDTrackMarker(c) && c->ple_StartSample > 0 && c->ple_StartSample < 400000) {
        c->ple_Flags |= 0x800000;
        std::snprintf(c->ple_ISRC, sizeof c->ple_ISRC, "DEA129900001");
      }
    return vip;
  }
  // The user's answers to the CD dialogs; 199 gets the mode's radio.
  void Answer(User& user, int modeRadio, bool external = false) {
    user.answer = [this, modeRadio, external](QDialog* d) {
      const QString n = d->objectName();
      if (auto* files = qobject_cast<QFileDialog*>(d)) {
        TypeNameAndAccept(files, program->Home().Work() + "DISC" + std::to_string(++bounces) + ".HDP");
        return true;
      }
      if (n == "199") {
        Child<QRadioButton>(d, modeRadio)->setChecked(true);
        Child<QRadioButton>(d, 327)->setChecked(true);
        Child<QCheckBox>(d, 318)->setChecked(external);
      } else if (n == "107") {
        Child<QLineEdit>(d, 1043)->setText(QString::number(copies));
      } else if (n == "301") {
        firstTrackShown = Child<QLineEdit>(d, 490)->text().toStdString();
        Child<QLineEdit>(d, 489)->setText("0123456789012");
      } else if (n == "1666") {
        Child<QLineEdit>(d, 205)->setText("150");
      } else if (n == "109") {
        Child<QListWidget>(d, 4029)->setCurrentRow(1);
      } else if (n == "1674") {
        Child<QLineEdit>(d, 101)->setText(QString::fromStdString(script));
      } else if (n == "1553") {
        auto* edit = Child<QPlainTextEdit>(d, 101);
        tocText = edit->toPlainText().toStdString();
        // Escape is the Cut button's key: the text goes, the dialog stays.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Escape);
        escapeCutAndStayed = d->isVisible() && edit->toPlainText().isEmpty();
      } else if (n == "1020" || n == "1019") {
        for (QLabel* l : d->findChildren<QLabel*>()) shownTexts += l->text().toStdString() + "|";
      } else {
        return false;
      }
      answered.push_back(n.toStdString());
      d->accept();
      return true;
    };
  }
  std::string Cdrdao(int k) { return Shell("cd " + images + " && cdrdao show-toc disc-" + std::to_string(k) + ".cue"); }

  std::unique_ptr<User> starter;  // the user of a new user's start, made before the program
  std::unique_ptr<RunningProgram> program;
  std::string images, script, tocText, shownTexts, firstTrackShown;
  std::vector<std::string> waves, answered;
  int copies = 1;
  int bounces = 0;
  bool escapeCutAndStayed = false;
};

TEST_F(CdWriteDriveTest, MakeCdInEachModeWritesTheDisc) {
  User user;
  user.failOnUnexpected = false;
  ProjektInfo* vip = ThreeObjects();
  CMainFrame* frame = program->App().Frame();
  Answer(user, 299);
  // Tools > CD > CD Disc Options...: the catalog number of the next TOCs.
  ASSERT_TRUE(frame->QueryCommandState(33381).Enabled());
  ASSERT_TRUE(frame->ExecuteCommand(33381));
  EXPECT_EQ(vip->pi_CDCatalog, "0123456789012");
  EXPECT_EQ(firstTrackShown, "1");  // a new VIP's disc starts with track 1

  // Mode 2: one new file for the whole CD, named by the user.
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  EXPECT_EQ(answered, (std::vector<std::string>{"301", "199", "107"})) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  ASSERT_GE(user.messages.size(), 2u);
  EXPECT_TRUE(Has(user.messages[user.messages.size() - 2], "1 CDs successfully completed."));
  EXPECT_TRUE(Has(user.messages.back(), "Writing or simulating CDR finished!"));
  const std::string toc = Cdrdao(1);
  for (const char* part : {"CATALOG NUMBER: 0123456789012", "TRACK  3", "INDEX  2", "ISRC DE A12 99 00001",
                           "COPY NOT PERMITTED", "START  00:05:00(   375)"})
    EXPECT_TRUE(Has(toc, part)) << part << "\n" << toc;
  const std::string info = Shell("cd-info --no-header --no-device-info --cue-file " + CdImagePath(1, "cue"));
  EXPECT_TRUE(Has(info, "Media Catalog Number (MCN): 0123456789012")) << info;
  EXPECT_TRUE(Has(info, "  2: 00:07:00  000375 audio  false  no")) << info;

  // Mode 0, on the fly: the same audio rendered while it is written, from
  // a VIP with a selection, which stays as it was.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  vip->pi_RangeInfo.ri_Left = 3 * 44100;
  vip->pi_RangeInfo.ri_Right = 7 * 44100;
  const uint32_t options = vip->pi_PlayOptions;
  Answer(user, 297);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 2) << ::testing::PrintToString(user.messages);
  EXPECT_EQ(ReadAll(CdImagePath(1, "bin")) == ReadAll(CdImagePath(2, "bin")), true);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Left, 3 * 44100);
  EXPECT_EQ(vip->pi_RangeInfo.ri_Right, 7 * 44100);
  EXPECT_EQ(vip->pi_PlayOptions, options);

  // Mode 1 after CD > Make CD (no calculations): the objects' own files.
  ASSERT_TRUE(frame->ExecuteCommand(33171));
  Answer(user, 298);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 3) << ::testing::PrintToString(user.messages);
  const std::string bin = ReadAll(CdImagePath(3, "bin"));
  // The first object's wave from the image's start: the source, sample for sample.
  const std::string first = ReadAll(waves[0]).substr(44);
  EXPECT_EQ(bin.compare(0, first.size(), first), 0);
  EXPECT_TRUE(user.unexpected.empty()) << ::testing::PrintToString(user.unexpected);
}

TEST_F(CdWriteDriveTest, AVipAt48000HzIsConvertedInModeTwo) {
  User user;
  user.failOnUnexpected = false;
  ProjektInfo* vip = ThreeObjects();
  // The VIP and its waves taken as 48 kHz ones: a VIP whose objects are of
  // another rate than its own is refused by every mode.
  vip->pi_Rate = 48000;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Tracks.list); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list); o; o = NextEntry(o)) o->ple_Projekt->pi_Rate = 48000;
  const double toCd = 44100.0 / 48000;
  const double frames = GetLastObjectEnd(vip) * toCd;
  Answer(user, 299);
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  // The disc holds the VIP's audio at 44100 Hz, each track rounded to whole
  // sectors, and its tracks start where the markers lie in CD time.
  EXPECT_NEAR(static_cast<double>(fs::file_size(CdImagePath(1, "bin"))) / 4, frames, 3 * 588.0);
  const std::string cue = ReadAll(CdImagePath(1, "cue"));
  // 2 s, 5 s and 10 s of the VIP (88200, 220500 and 441000 samples) are
  // 137.8, 344.5 and 689.1 sectors at 44100 Hz.
  for (const char* part : {"INDEX 02 00:01:62", "TRACK 02 AUDIO\n    ISRC DEA129900001\n    INDEX 01 00:04:44",
                           "TRACK 03 AUDIO\n    FLAGS DCP\n    INDEX 01 00:09:14"})
    EXPECT_TRUE(Has(cue, part)) << part << "\n" << cue;
}

TEST_F(CdWriteDriveTest, TwoCopiesOfAnHdProject) {
  User user;
  user.failOnUnexpected = false;
  const std::string wave = WriteStereoWave16(program->Home().Work() + "hd.wav", 6 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 1000), static_cast<int16_t>(-(i % 777))};
  });
  ProjektInfo* hd = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(hd));
  QApplication::processEvents();
  copies = 2;
  Answer(user, 297);
  user.presses.push_back("Continue");
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 2) << ::testing::PrintToString(user.messages);
  EXPECT_EQ(ReadAll(CdImagePath(1, "bin")), ReadAll(CdImagePath(2, "bin")));
  ASSERT_FALSE(user.questions.empty());
  EXPECT_TRUE(Has(user.questions[0], "Recording CDR 1 finished.")) << user.questions[0];
  // The HD project's wave from the disc's start.
  const std::string audio = ReadAll(wave).substr(44);
  const std::string bin = ReadAll(CdImagePath(1, "bin"));
  size_t i = 0;
  while (i < audio.size() && i < bin.size() && audio[i] == bin[i]) ++i;
  EXPECT_EQ(i, audio.size()) << ::testing::PrintToString(bin.substr(i - i % 4, 16)) << " "
                             << ::testing::PrintToString(audio.substr(i - i % 4, 16));
}

// A peer program or a remote keeps sending while an HD project is burned on
// the fly: whatever would play, stop, locate or preload is refused until the
// write has ended, so every disc is the project's own audio and each write
// ends (a preload on every pump of the write stalled it); a query is answered
// all along.
TEST_F(CdWriteDriveTest, PeerAndRemoteMessagesDuringAWriteOnTheFlyLeaveTheDiscAlone) {
  User user;
  user.failOnUnexpected = false;
  const std::string wave = WriteStereoWave16(program->Home().Work() + "peer.wav", 3 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i * 13) % 20000 - 10000), static_cast<int16_t>(i % 3000)};
  });
  ProjektInfo* hd = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(hd));
  QApplication::processEvents();
  hd->pi_RangeInfo.ri_Left = hd->pi_RangeInfo.ri_Right = 44100;
  constexpr uint32_t kRemotePlay = 0x10000;  // MIDI Machine Control's play, not a peer's message
  struct Case {
    const char* name;
    std::vector<uint32_t> sent;  // in turn, on every pump of the write
  } cases[] = {{"nothing", {}},
               {"preload", {CM_PRELOAD}},
               {"start", {CM_START}},
               {"stop", {CM_STOP}},
               {"position", {CM_POSITION}},
               {"a peer's cycle", {CM_PRELOAD, CM_START, CM_POSITION, CM_STOP}},
               {"a remote's play", {kRemotePlay}}};
  Answer(user, 297);
  std::string first;
  int disc = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int sent = 0, queried = 0, answeredRight = 0;
    QTimer peer;
    peer.setInterval(0);
    QObject::connect(&peer, &QTimer::timeout, [&] {
      bool writing = false;
      for (QWidget* w : QApplication::topLevelWidgets()) writing |= w->objectName() == "2108" && w->isVisible();
      // A peer that sends on and on: a bounded number, so that a stalled
      // write ends too.
      if (!writing || k.sent.empty() || sent >= 12) return;
      const uint32_t sub = k.sent[static_cast<size_t>(sent++) % k.sent.size()];
      if (sub == kRemotePlay) {
        PostMsg(FrameMsgWindow, MM_MIM_DATA, MIDI_EVENT_PLAY, 0);
      } else {
        IpcPacket packet;
        packet.kind = IPC_SYNC;
        packet.sender = 77;
        packet.wParam = sub;
        packet.lParam = sub == CM_POSITION ? 2000 : 0;
        control::OnCmMessage(packet);
      }
      IpcPacket query;
      query.kind = IPC_SYNC;
      query.sender = 77;
      query.wParam = CM_QUERY_POSITION;
      ++queried;
      answeredRight += control::OnCmMessage(query) == 1000;
    });
    peer.start();
    ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
    peer.stop();
    ASSERT_EQ(CdImageLastDisc(), ++disc) << ::testing::PrintToString(user.messages);
    const std::string bin = ReadAll(CdImagePath(disc, "bin"));
    if (first.empty()) first = bin;
    EXPECT_TRUE(bin == first) << "the disc differs from the project's";
    EXPECT_EQ(answeredRight, queried);
    EXPECT_EQ(sent > 0, !k.sent.empty());
    // What the remote sent last may arrive after the write; the peer stops
    // it before the next.
    PumpMessages();
    IpcPacket stop;
    stop.kind = IPC_SYNC;
    stop.sender = 77;
    stop.wParam = CM_STOP;
    control::OnCmMessage(stop);
  }
  const std::string audio = ReadAll(wave).substr(44);
  EXPECT_EQ(first.compare(0, audio.size(), audio), 0);
  EXPECT_EQ(hd->pi_RangeInfo.ri_Left, 44100);
}

// An HD project burned while a VIP is open, as one is from the start: the
// disc holds the project's own samples, not the VIP's playback headroom.
TEST_F(CdWriteDriveTest, AnHdProjectIsBurnedAtItsOwnLevelWhileAVipIsOpen) {
  User user;
  user.failOnUnexpected = false;
  ProjektInfo* startVip = CreateNewVIP(6);  // the start-up VIP's type
  ASSERT_NE(startVip, nullptr);
  ASSERT_GT(startVip->pi_MixHeadroom, 0);  // the playback headroom that must not reach the disc
  const std::string wave = WriteStereoWave16(program->Home().Work() + "loud.wav", 5 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i * 37) % 32000 - 16000), static_cast<int16_t>(16000 - (i * 11) % 32000)};
  });
  ProjektInfo* hd = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(hd));
  QApplication::processEvents();
  Answer(user, 297);
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  const std::string audio = ReadAll(wave).substr(44);
  const std::string bin = ReadAll(CdImagePath(1, "bin"));
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0);
}

// A track shorter than the Red Book's four seconds, written on the fly: the
// library lengthens it, the notice says which and how, and the disc holds
// every sample of both waves. The main window takes no command while the
// disc is written, through both passes, and the cursor moved meanwhile does
// not move the render.
TEST_F(CdWriteDriveTest, AShortTrackOnTheFlyIsPaddedAndTheWindowWaitsForTheWrite) {
  User user;
  user.failOnUnexpected = false;
  const std::string work = program->Home().Work();
  TheSettings.CrossFadeTime = 0;  // the objects one after the other, not crossfaded
  const std::string a = WriteStereoWave16(work + "short.wav", 3 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 5000 + 1), static_cast<int16_t>(-(i % 3000) - 1)};
  });
  const std::string b = WriteStereoWave16(work + "long.wav", 6 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i * 7) % 9000 + 1), static_cast<int16_t>((i * 3) % 7000 + 1)};
  });
  ProjektInfo* vip = CreateNewVIP(4, 2);
  for (const std::string& w : {a, b}) ASSERT_NE(OpenPhysProjektFile(w, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  CMainFrame* frame = program->App().Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
  auto count = [vip] {
    int n = 0;
    for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c)) ++n;
    return n;
  };
  const int markers = count();
  // While the status window shows: the frame disabled, and neither a menu
  // command nor its key ("t", Set Track) runs.
  int looks = 0, enabled = 0, ran = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* status = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "2108" && w->isVisible()) status = w;
    if (!status || QApplication::activeModalWidget()) return;
    ++looks;
    enabled += frame->isEnabled();
    // The cursor moved, or a selection made (as a locate from outside or
    // a window that still took input would): the disc does not follow.
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 8 * 44100;
    if (looks % 2) vip->pi_RangeInfo.ri_Right = 9 * 44100;
    ran += frame->ExecuteCommand(33150);
    QTest::keyClick(frame, Qt::Key_T);
  });
  watch.start(0);
  Answer(user, 297);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  watch.stop();
  EXPECT_GT(looks, 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(count(), markers);
  EXPECT_TRUE(frame->isEnabled());

  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  bool told = false;
  for (const std::string& m : user.messages) told |= Has(m, "Track 1 was lengthened to 00:04:00 with silence at its end.");
  EXPECT_TRUE(told) << ::testing::PrintToString(user.messages);
  const std::string cue = ReadAll(CdImagePath(1, "cue"));
  EXPECT_TRUE(Has(cue.substr(cue.find("TRACK 02")), "INDEX 01 00:04:00")) << cue;
  // The disc, little-endian as a BIN holds it: the short wave, silence up to
  // 4 s, then the long wave from its first frame to its last.
  const std::string first = ReadAll(a).substr(44), second = ReadAll(b).substr(44);
  const std::string disc = first + std::string(4 * 176400 - first.size(), '\0') + second;
  const std::string bin = ReadAll(CdImagePath(1, "bin"));
  EXPECT_EQ(bin.size(), disc.size());
  const auto diff = std::mismatch(disc.begin(), disc.end(), bin.begin(), bin.end());
  EXPECT_TRUE(diff.first == disc.end() && diff.second == bin.end())
      << "the disc differs from frame " << (diff.first - disc.begin()) / 4;
}

// A 13-track CD VIP whose third track is 3.2 s and 145 frames long: its end
// is 145 frames past the sector the fourth track's index is rounded down
// to. Written on the fly and from the objects' own files, with a disc
// title, each disc reads back (cd-paranoia, track by track) with the third
// track whole before its silence, the fourth whole after the 145 frames of
// silence where that tail was, and every other track exactly its wave; the
// cue sheet has the title, and the session libburn would burn has it as
// CD-TEXT.
TEST_F(CdWriteDriveTest, ThirteenTracksWithAShortOneReadBackEachWholeInItsOwnTrack) {
  if (Shell("command -v cd-paranoia").empty()) GTEST_SKIP() << "cd-paranoia not installed";
  User user;
  user.failOnUnexpected = false;
  const std::string work = program->Home().Work();
  TheSettings.CrossFadeTime = 0;  // the objects one after the other, not crossfaded
  // Every edge on a sector but the third track's end; the fourth wave ends
  // its 145 frames early so that the fifth starts on one again.
  std::vector<int32_t> lengths(13, 220500);
  lengths[2] = 141120 + 145;
  lengths[3] = 220500 - 145;
  ProjektInfo* vip = CreateNewVIP(4, 2);
  for (int k = 0; k < 13; ++k) {
    waves.push_back(WriteStereoWave16(work + "song" + std::to_string(k) + ".wav", lengths[k], [k](int32_t i) {
      return std::pair{static_cast<int16_t>((i * (k + 3)) % 20000 + 1), static_cast<int16_t>(-((i + k) % 9000) - 1)};
    }));
    ASSERT_NE(OpenPhysProjektFile(waves.back(), 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  }
  CMainFrame* frame = program->App().Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
  auto titled = [this, &user](int mode) {
    Answer(user, mode);
    auto answer = user.answer;
    user.answer = [answer](QDialog* d) {
      if (d->objectName() == "301") Child<QLineEdit>(d, 488)->setText("Night \"Songs\"");
      return answer(d);
    };
  };
  titled(297);
  ASSERT_TRUE(frame->ExecuteCommand(33381));  // Tools > CD > CD Disc Options...
  EXPECT_EQ(vip->pi_CDTitle, "Night \"Songs\"");
  for (int disc = 1; disc <= 2; ++disc) {
    SCOPED_TRACE(disc == 1 ? "on the fly" : "the objects' own files");
    user.messages.clear();
    if (disc == 2) {
      ASSERT_TRUE(frame->ExecuteCommand(33171));  // CD > Make CD (no calculations)
      titled(298);
    }
    ASSERT_TRUE(frame->ExecuteCommand(33183));  // Tools > CD > Make CD...
    ASSERT_EQ(CdImageLastDisc(), disc) << ::testing::PrintToString(user.messages);
    bool told = false;
    for (const std::string& m : user.messages) {
      told |= Has(m, "Track 3 was lengthened to 00:04:00 with silence at its end.");
      EXPECT_FALSE(Has(m, "failed")) << m;
    }
    EXPECT_TRUE(told) << ::testing::PrintToString(user.messages);
    const std::string cue = ReadAll(CdImagePath(disc, "cue"));
    EXPECT_TRUE(Has(cue, "TITLE \"Night 'Songs'\"\n")) << cue;
    const std::string burned = BurnSessionOfLayout(CdImageLastLayout());
    EXPECT_TRUE(Has(burned, " text=\"Night \"Songs\"\" charset=0 packs=")) << burned;
    for (int k = 0; k < 13; ++k) {
      std::string expected = ReadAll(waves[k]).substr(44);
      if (k == 2) expected += std::string(300 * 2352 - expected.size(), '\0');
      if (k == 3) expected = std::string(145 * 4, '\0') + expected;
      const std::string raw = work + "t.raw";
      Shell("cd-paranoia -c -d " + CdImagePath(disc, "cue") + " -r " + std::to_string(k + 1) + " " + raw);
      const std::string got = ReadAll(raw);
      fs::remove(raw);
      EXPECT_EQ(got.size(), expected.size()) << "track " << k + 1;
      const auto diff = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
      EXPECT_TRUE(diff.first == expected.end() && diff.second == got.end())
          << "track " << k + 1 << " differs from frame " << (diff.first - expected.begin()) / 4;
    }
  }
}

// A disc that does not fit: the errors are said, and nothing reports the
// write as finished or completed.
TEST_F(CdWriteDriveTest, AWriteThatFailsIsNotReportedAsFinished) {
  User user;
  user.failOnUnexpected = false;
  ThreeObjects();
  CdImageTestFaults().freeFrames = 600;  // 8 s: the VIP needs 15
  Answer(user, 297);
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
  EXPECT_EQ(CdImageLastDisc(), 0);
  bool said = false;
  for (const std::string& m : user.messages) {
    said |= Has(m, "Not enough free space on CDR");
    EXPECT_FALSE(Has(m, "Writing or simulating CDR finished!")) << m;
  }
  EXPECT_TRUE(said) << ::testing::PrintToString(user.messages);
  const std::string pane = program->App().Frame()->StatusBar()->PaneText(0).toStdString();
  EXPECT_FALSE(Has(pane, "Writing completed")) << pane;
}

// A short track makes the write run twice (the layout the Red Book rules
// changed); Cancel at the second pass's Recording Options writes no disc,
// and nothing says the write finished or completed.
TEST_F(CdWriteDriveTest, CancelAtTheSecondRecordingOptionsIsNotReportedAsFinished) {
  User user;
  user.failOnUnexpected = false;
  const std::string work = program->Home().Work();
  TheSettings.CrossFadeTime = 0;
  ProjektInfo* vip = CreateNewVIP(4, 2);
  for (const auto& [name, seconds] : {std::pair{"short.wav", 3}, std::pair{"long.wav", 6}}) {
    const std::string w = WriteStereoWave16(work + name, seconds * 44100, [](int32_t i) {
      return std::pair{static_cast<int16_t>(i % 5000 + 1), static_cast<int16_t>(-(i % 3000) - 1)};
    });
    ASSERT_NE(OpenPhysProjektFile(w, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  }
  CMainFrame* frame = program->App().Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
  Answer(user, 297);
  int options = 0;
  const auto answer = user.answer;
  user.answer = [&](QDialog* d) {
    if (d->objectName() != "107" || ++options < 2) return answer(d);
    d->reject();
    return true;
  };
  frame->StatusBar()->ShowStatusText(0, QString());
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  EXPECT_EQ(options, 2);
  EXPECT_EQ(CdImageLastDisc(), 0);
  for (const std::string& m : user.messages) {
    EXPECT_FALSE(Has(m, "Writing or simulating CDR finished!")) << m;
    EXPECT_FALSE(Has(m, "successfully completed")) << m;
  }
  const std::string pane = frame->StatusBar()->PaneText(0).toStdString();
  EXPECT_FALSE(Has(pane, "Writing completed")) << pane;
}

TEST_F(CdWriteDriveTest, TheCdDialogsOfTheToolsMenu) {
  User user;
  user.failOnUnexpected = false;
  ProjektInfo* vip = ThreeObjects();
  CMainFrame* frame = program->App().Frame();
  Answer(user, 299);
  // Set Start Pause Time: 150 frames.
  TheSettings.StartPauseSamples = 0;
  ASSERT_TRUE(frame->ExecuteCommand(33174));
  EXPECT_EQ(TheSettings.StartPauseSamples, 88200);
  // Recorder and disc information, with two recorders to choose from.
  CdImageTestFaults().recorders = 2;
  ASSERT_TRUE(frame->ExecuteCommand(33378));
  ASSERT_TRUE(frame->ExecuteCommand(33377));
  EXPECT_TRUE(Has(shownTexts, "TESSAROV|IMAGE RECORDER|1.0|4194304 Bytes|")) << shownTexts;
  EXPECT_TRUE(Has(shownTexts, "Information about compact disc in drive 'B:'")) << shownTexts;
  // CD > Edit TOC before a TOC is made says where it goes and how it is
  // made, with no empty window; once saved, it shows the TOC beside the VIP.
  TheSettings.Flags |= kFlagsSealedToc;
  const size_t told = user.messages.size();
  ASSERT_TRUE(frame->ExecuteCommand(33154));
  EXPECT_TRUE(tocText.empty()) << tocText;
  ASSERT_EQ(user.messages.size(), told + 1) << ::testing::PrintToString(user.messages);
  EXPECT_TRUE(Has(user.messages.back(), TocPathOf(vip, true))) << user.messages.back();
  EXPECT_TRUE(Has(user.messages.back(), "CD > Save TOC (or Make CD) makes it.")) << user.messages.back();
  ASSERT_TRUE(frame->ExecuteCommand(33171));
  ASSERT_TRUE(frame->ExecuteCommand(33154));
  EXPECT_TRUE(Has(tocText, "TESSAROVEN CD MASTERING")) << tocText;
  EXPECT_TRUE(escapeCutAndStayed);
  // The outside program gets the TOC as its one argument.
  script = program->Home().Work() + "burner.sh";
  const std::string argv = program->Home().Work() + "argv.txt";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do echo \"$a\"; done > " << argv << ".part && mv " << argv
      << ".part " << argv << "\n";
  }
  chmod(script.c_str(), 0755);
  const std::string tocPath = TocPathOf(vip, true);
  Answer(user, 298, true);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  for (int i = 0; i < 300 && !fs::exists(argv); ++i) QTest::qWait(10);
  EXPECT_EQ(ReadAll(argv), script + "\n" + tocPath + "\n");
  EXPECT_EQ(answered, (std::vector<std::string>{"1666", "109", "1020", "109", "1019", "1553", "199", "1674"}));
}

// The program as a new user starts it: NEW.VIP open, the default settings.
class CdWriteNewUserDriveTest : public CdWriteDriveTest {
 protected:
  ProgramStart Start() const override { return ProgramStart::NewUser; }
  ProjektInfo* StartVip() const {
    for (CTevMDIChildWnd* w : program->App().Frame()->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == std::string("NEW.VIP")) return w->Doc()->Projekt();
    return nullptr;
  }
  void Activate(ProjektInfo* p) {
    program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
    QApplication::processEvents();
  }
  // The files of the home's work folder, of the images' folder and of the
  // VIP's folder.
  std::vector<std::string> Written(const ProjektInfo* vip) const {
    std::vector<std::string> files;
    for (const std::string& dir : {program->Home().Work(), images, vip->pi_Directory})
      if (fs::is_directory(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

// A 48 kHz wave taken into a stereo VIP (which takes the wave's rate), and
// one opened as an HD project: no road that puts their samples on a disc as
// they stand, nor the render on the fly, writes a disc or a file; each says
// why. The new file for the whole CD converts the VIP to 44.1 kHz.
TEST_F(CdWriteNewUserDriveTest, FortyEightKilohertzGoesToNoDiscUnconverted) {
  User& user = *starter;
  ASSERT_NE(StartVip(), nullptr);
  CMainFrame* frame = program->App().Frame();
  const std::string wave = WriteHissThenToneWave(program->Home().Work() + "hi.wav", 48000, 48000, 6 * 48000);
  ASSERT_FALSE(wave.empty());
  ProjektInfo* vip = CreateNewVIP(4, 2);
  ASSERT_NE(vip, nullptr);
  ProjektInfo* source = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->pi_Rate, 48000);
  ASSERT_EQ(GetTrack(vip, 0)->si_Objects.count, 1) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(vip->pi_Rate, 48000);
  Activate(vip);
  ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
  std::vector<std::string> before = Written(vip);
  int discs = 0;
  auto refused = [&](const char* road, const std::string& text) {
    SCOPED_TRACE(road);
    EXPECT_EQ(CdImageLastDisc(), discs);
    EXPECT_EQ(Written(vip), before);
    bool said = false;
    for (const std::string& m : user.messages) said |= Has(m, text);
    EXPECT_TRUE(said) << ::testing::PrintToString(user.messages);
    user.messages.clear();
  };
  const char* kCdOnly = "You can burn Files with 44.100 Hz Stereo on CD only!";
  // CD > Make CD (no calculations), sealed and plain.
  for (bool sealed : {true, false}) {
    if (sealed)
      TheSettings.Flags |= kFlagsSealedToc;
    else
      TheSettings.Flags &= ~kFlagsSealedToc;
    ASSERT_TRUE(frame->ExecuteCommand(33171));
    refused("no calculations", kCdOnly);
  }
  // Make CD from the TOC that names the files, then on the fly.
  Answer(user, 298);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  refused("Make CD, no calculations", kCdOnly);
  Answer(user, 297);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  refused("Make CD on the fly", "This project has not the CD sample rate 44100 Hz.");

  // The HD project of the wave: Make CD says so before it asks anything;
  // CD > Make CD (no calculations) is greyed, it names a VIP's objects.
  Activate(source);
  EXPECT_FALSE(frame->QueryCommandState(33171).Enabled());
  user.seen.clear();
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  refused("HD project", kCdOnly);
  EXPECT_EQ(user.seen.size(), 1u) << ::testing::PrintToString(user.seen);

  // One new file for the whole CD: the VIP's 6 s at 44.1 kHz.
  Activate(vip);
  Answer(user, 299);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  EXPECT_NEAR(static_cast<double>(fs::file_size(CdImagePath(1, "bin"))) / 4, 6 * 44100, 588);

  // A 44.1 kHz wave taken in after it puts the VIP back at 44.1 kHz; the
  // 48 kHz object would play at the wrong speed in every render of it, so
  // no mode writes a disc, and the message names its file.
  const std::string cd = WriteStereoWave16(program->Home().Work() + "cd.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 5000), static_cast<int16_t>(-(i % 3000))};
  });
  ASSERT_NE(OpenPhysProjektFile(cd, 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  ASSERT_EQ(GetTrack(vip, 0)->si_Objects.count, 2);
  ASSERT_EQ(vip->pi_Rate, 44100);
  Activate(vip);
  discs = 1;
  before = Written(vip);
  user.messages.clear();
  const std::string named = std::string(kCdOnly) + " \n" + wave;
  for (int mode : {297, 298, 299}) {
    Answer(user, mode);
    ASSERT_TRUE(frame->ExecuteCommand(33183));
    refused(("mixed rates, mode " + std::to_string(mode)).c_str(), named);
  }
  ASSERT_TRUE(frame->ExecuteCommand(33153));  // CD > Save TOC: one new file
  refused("mixed rates, Save TOC", named);
}

// An HD project burned on the fly with the start-up NEW.VIP open: the disc
// holds the project's own samples, byte for byte; the project's selection,
// cursor and play options are as the user left them.
// A stereo wave imported as an HD project keeps left and right in two files:
// Make CD refuses it, saying so and how a disc is made of it, and the
// project File > Save in Format... makes of it as that message says is
// burnt with its samples as they stand.
TEST_F(CdWriteNewUserDriveTest, AnLAndRHdProjectIsRefusedWithTheWayToItsDisc) {
  User& user = *starter;
  user.acceptOpenButton = true;
  CMainFrame* frame = program->App().Frame();
  const std::string work = program->Home().Work();
  const std::string wave = WriteStereoWave16(work + "pair.wav", 5 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i * 37) % 32000 - 16000), static_cast<int16_t>(700 - i % 1400)};
  });
  ASSERT_FALSE(wave.empty());
  const auto named = [&](const std::string& name) -> ProjektInfo* {
    for (CTevMDIChildWnd* w : frame->ProjektWindows())
      if (w->Doc()->Projekt()->pi_Name == name) return w->Doc()->Projekt();
    return nullptr;
  };
  user.names = {wave, work + "pair.HDP"};
  user.presses = {"HD-Project"};
  ASSERT_TRUE(frame->ExecuteCommand(32803));  // File > Import Sample...
  ProjektInfo* pair = named("pair.HDP");
  ASSERT_NE(pair, nullptr) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(pair->pi_Tracks.count, 2);

  Activate(pair);
  user.messages.clear();
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  EXPECT_EQ(CdImageLastDisc(), 0);
  ASSERT_EQ(user.messages.size(), 1u) << ::testing::PrintToString(user.seen);
  EXPECT_TRUE(Has(user.messages[0], "You can burn Files with 44.100 Hz Stereo on CD only!")) << user.messages[0];
  EXPECT_TRUE(Has(user.messages[0], "two files (L & R)")) << user.messages[0];
  EXPECT_TRUE(Has(user.messages[0], "File > Save in Format... with \"1 Stereo-Sample\" and HD")) << user.messages[0];

  // As the message says: one stereo sample, HD.
  user.answer = [](QDialog* d) {
    if (d->objectName() != "choiceDialog147") return false;
    for (QRadioButton* r : d->findChildren<QRadioButton*>())
      if (r->isEnabled() && (r->text() == "1 Stereo-Sample" || r->text() == "HD")) r->setChecked(true);
    d->accept();
    return true;
  };
  user.names = {work + "stereo.HDP"};
  ASSERT_TRUE(frame->ExecuteCommand(32984));  // File > Save in Format...
  ProjektInfo* stereo = named("stereo.HDP");
  ASSERT_NE(stereo, nullptr) << ::testing::PrintToString(user.seen);
  Activate(stereo);
  Answer(user, 297);
  ASSERT_TRUE(frame->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  const std::string audio = ReadAll(wave).substr(44);
  const std::string bin = ReadAll(CdImagePath(1, "bin"));
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0);
}

TEST_F(CdWriteNewUserDriveTest, AnHdProjectIsBurnedAtUnityWithTheStartUpVipOpen) {
  User& user = *starter;
  ProjektInfo* startVip = StartVip();
  ASSERT_NE(startVip, nullptr);
  ASSERT_GT(startVip->pi_MixHeadroom, 0);  // the playback headroom that must not reach the disc
  const std::string wave = WriteStereoWave16(program->Home().Work() + "loud.wav", 5 * 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>((i * 37) % 32000 - 16000), static_cast<int16_t>(16000 - (i * 11) % 32000)};
  });
  ProjektInfo* hd = OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  Activate(hd);
  hd->pi_RangeInfo.ri_Left = 44100;
  hd->pi_RangeInfo.ri_Right = 3 * 44100;
  const uint32_t options = hd->pi_PlayOptions;
  Answer(user, 297);
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33183));
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  const std::string audio = ReadAll(wave).substr(44);
  const std::string bin = ReadAll(CdImagePath(1, "bin"));
  ASSERT_GE(bin.size(), audio.size());
  EXPECT_TRUE(bin.compare(0, audio.size(), audio) == 0);
  EXPECT_EQ(bin.substr(audio.size()), std::string(bin.size() - audio.size(), '\0'));
  EXPECT_EQ(hd->pi_RangeInfo.ri_Left, 44100);
  EXPECT_EQ(hd->pi_RangeInfo.ri_Right, 3 * 44100);
  EXPECT_EQ(hd->pi_PlayOptions, options);
}

}  // namespace

namespace {

// Reading: File > Load Audio CD Track(s)... on a disc image of a noise track
// and a tone track with a pause between them, copied into a stereo VIP.
TEST_F(CdWriteDriveTest, AudioCdTracksIntoAStereoVip) {
  User user;
  user.failOnUnexpected = false;
  const std::string work = program->Home().Work();
  // The image: noise, 2 s of pause, a tone.
  std::string bin;
  uint32_t x = 12345;
  for (int i = 0; i < 300 * 2352; ++i) {
    x = x * 1664525u + 1013904223u;
    bin += static_cast<char>(x >> 24);
  }
  bin += std::string(150 * 2352, '\0');
  for (int i = 0; i < 300 * 588; ++i) {
    const int16_t v = static_cast<int16_t>((i % 100) * 300 - 15000);
    for (int c = 0; c < 2; ++c) {
      bin += static_cast<char>(v & 0xFF);
      bin += static_cast<char>((v >> 8) & 0xFF);
    }
  }
  std::ofstream(work + "disc.bin", std::ios::binary) << bin;
  std::ofstream(work + "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n";
  setenv("TESSAROVEN_CD_DISC", (work + "disc.cue").c_str(), 1);
  ResetCdReader();
  // A stereo VIP with one object of 1 s; the CD tracks come after it.
  const std::string wave = WriteStereoWave16(work + "one.wav", 44100, [](int32_t i) {
    return std::pair{static_cast<int16_t>(i % 500), static_cast<int16_t>(i % 300)};
  });
  ProjektInfo* vip = CreateNewVIP(4, 2);
  OpenPhysProjektFile(wave, 1, OPEN_SAMPLEFILE, 1, vip);
  program->App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(vip));
  QApplication::processEvents();
  CurrentProjekt = vip;
  TheSettings.CDPauseInSamples = 44100;
  TheSettings.UndoFlags |= UNDO_VIP;
  const int32_t end = GetLastObjectEnd(vip);
  ASSERT_GT(end, 0);
  int listSteps = 0, trackSteps = 0;
  std::string summary;
  user.answer = [&](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      // Focused first, as when the dialog's activation came before the user.
      files->activateWindow();
      files->findChild<QLineEdit*>("fileNameEdit")->setFocus();
      QApplication::processEvents();
      TypeNameAndAccept(files, work + "cd.wav");
      return true;
    }
    auto later = [d](int id) {
      if (auto* b = Child<QPushButton>(d, id)) QTimer::singleShot(0, b, [b] { b->click(); });
    };
    if (d->objectName() == "1671") {
      later(listSteps++ == 0 ? 1002 : 1);  // Track List, then OK
      return true;
    }
    if (d->objectName() == "1672") {
      if (trackSteps == 0) {
        Child<QPushButton>(d, 1033)->click();  // Select all
        summary = Child<QLabel>(d, 321)->text().toStdString();
        later(1030);                           // Copy
      } else {
        later(1);
      }
      ++trackSteps;
      return true;
    }
    return false;
  };
  ASSERT_TRUE(program->App().Frame()->QueryCommandState(33236).Enabled());
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(33236));
  EXPECT_EQ(summary, "Tracks selected: 2\nDuration:  0:010\nMemory: 1.777.781 Bytes");
  const std::string wav = ReadAll(work + "cd.wav");  // the name as the user typed it
  // The disc's audio as the wave's data; the track markers follow as its
  // cue points.
  ASSERT_GE(wav.size(), 44 + bin.size()) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(wav.compare(36, 4, "data"), 0);
  EXPECT_EQ(static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 | static_cast<uint8_t>(wav[42]) << 16 |
                static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24,
            bin.size());
  std::string paranoia;
  for (int n = 1; n <= 2; ++n) {
    Shell("cd-paranoia -c -d " + work + "disc.cue -r " + std::to_string(n) + " " + work + "t.raw");
    paranoia += ReadAll(work + "t.raw");
  }
  EXPECT_TRUE(wav.compare(44, bin.size(), paranoia) == 0);
  EXPECT_TRUE(wav.compare(44, bin.size(), bin) == 0);
  // Objects and track markers behind the VIP's object and a pause.
  std::vector<std::string> objects, markers;
  for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o))
    objects.push_back(std::string(o->ple_Name) + "@" + std::to_string(o->ple_Position));
  for (auto* c = FirstEntry<PlayListEntry>(&vip->pi_Cursors.list); c; c = NextEntry(c))
    if (IsCDTrackMarker(c)) markers.push_back(std::string(c->ple_Name) + "@" + std::to_string(c->ple_StartSample));
  const int32_t first = end + 44100, second = first + 450 * 588 + 44100;
  ASSERT_EQ(objects.size(), 3u) << ::testing::PrintToString(objects);
  EXPECT_EQ(objects[1], "1. CD-Track@" + std::to_string(first));
  EXPECT_EQ(objects[2], "2. CD-Track@" + std::to_string(second));
  // The first track of a VIP starts at its start, as the marker rules have it.
  EXPECT_EQ(markers, (std::vector<std::string>{"1. CD-Track@0", "2. CD-Track@" + std::to_string(second)}));
  // Edit > Undo takes the copy out of the VIP.
  ASSERT_TRUE(program->App().Frame()->ExecuteCommand(32968));
  size_t left = 0;
  for (auto* o = FirstEntry<PlayListEntry>(&GetTrack(vip, 0)->si_Objects.list); o; o = NextEntry(o)) ++left;
  EXPECT_EQ(left, 1u);
  unsetenv("TESSAROVEN_CD_DISC");
  TheSettings.CDPauseInSamples = 0;
}

}  // namespace
