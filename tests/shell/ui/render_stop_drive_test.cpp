// A render into a file started while something plays, as a user meets it on
// the real main window with the image recorder and the null audio device:
// the play ends as the Stop command ends it (the Transport window shows it
// stopped, a peer program in a process of its own hears the stop), and the
// first Play afterwards plays.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cd/recorder.h"
#include "cd/toc_writers.h"
#include "engine/playcontrol.h"
#include "engine/playunit.h"
#include "engine/sync/control.h"
#include "engine/transport/transport.h"
#include "engine/ui/transport_windows.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/viptypes.h"
#include "model/projfile/openprojekt.h"
#include "model/soundfile/openfile.h"
#include "model/store/sample.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/cd/image.h"
#include "platform/msg/msg.h"
#include "shell/ui/app.h"
#include "shell/ui/main_window.h"
#include "tests/shell/ui/drive_support.h"

namespace {

constexpr int kPlayOnce = 102;
constexpr int kStop = 32958;
constexpr int kTrackBouncing = 32960;
constexpr int kMakeCd = 33183;
constexpr int kTransportControl = 33158;

const std::string kHeardStart = "heard 3 102 0 ";
const std::string kHeardStop = "heard 3 103 0 ";

// The control messages' harness as a peer program in a process of its own:
// it prints every message it hears ("heard kind wParam lParam path") before
// it answers, and sends what it is told. Its sends wait for the program's
// answer however long the program takes (ten minutes stand for that): the
// program answers a start once its play runs, which on a loaded machine
// can take longer than the second a peer waits by default, and what is
// asked here is what the program answers, not how soon.
class Peer {
 public:
  explicit Peer(const std::string& folder) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(TESS_CMMESSAGE, "cmmessage", folder.c_str(), "600000", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(toChild_);
    close(fromChild_);
  }
  // Its first line, once its socket is there.
  bool Ready() { return NextLine(-1) == "ready"; }
  void Say(const std::string& line) { (void)!write(toChild_, (line + "\n").data(), line.size() + 1); }
  // The starts and stops heard since the last call. A send of the program
  // returns only when the peer answered, and it answers after printing: what
  // the program sent is all there, without waiting.
  std::vector<std::string> StartsAndStops() {
    std::vector<std::string> heard;
    for (std::string line; !(line = NextLine(0)).empty() && line != "gone";)
      if (line == kHeardStart || line == kHeardStop) heard.push_back(line);
    return heard;
  }
  // The answer to what it was told to send, the program's queue delivered
  // meanwhile.
  std::string Answer() {
    for (;;) {
      PumpMessages();
      QApplication::processEvents();
      const std::string line = NextLine(1);
      if (line.rfind("answer ", 0) == 0) return line;
      if (line == "gone") return line;
    }
  }

 private:
  // The next whole line: waits at most waitMs for it (-1: until it comes);
  // "" when none came, "gone" when the peer is.
  std::string NextLine(int waitMs) {
    for (;;) {
      const size_t nl = text_.find('\n');
      if (nl != std::string::npos) {
        std::string line = text_.substr(0, nl);
        text_.erase(0, nl + 1);
        return line;
      }
      pollfd p{fromChild_, POLLIN, 0};
      if (poll(&p, 1, waitMs) <= 0) return {};
      char buf[512];
      const ssize_t n = read(fromChild_, buf, sizeof buf);
      if (n <= 0) return "gone";
      text_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string text_;
};

class RenderStopDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::make_unique<RunningProgram>("render_stop");
    ASSERT_TRUE(program->Started());
    frame = program->App().Frame();
    CaptureNullAudioIn(program->Home());
    images = (program->Home().Dir() / "images").string();
    setenv("TESSAROVEN_CD", "image", 1);
    setenv("TESSAROVEN_CD_IMAGES", images.c_str(), 1);
    ResetCdImage();
    ResetCdDeviceList();
    peer = std::make_unique<Peer>((program->Home().Dir() / "runtime" / "tessaroven").string());
    ASSERT_TRUE(peer->Ready());
    // The program announces itself again, as at its start: the peer joins.
    ASSERT_EQ(control::RegisterCmMessages(), 1);
    user.failOnUnexpected = false;
  }
  void TearDown() override {
    peer.reset();
    ResetCdImage();
    unsetenv("TESSAROVEN_CD");
    unsetenv("TESSAROVEN_CD_IMAGES");
    TheSettings.Flags &= ~kFlagsSealedToc;
    program.reset();
  }

  // Five seconds of a stereo saw at 44.1 kHz, the wave's path.
  std::string Wave(const std::string& name) {
    return WriteStereoWave16(program->Home().Work() + name, 5 * 44100, [](int32_t i) {
      return std::pair{static_cast<int16_t>((i * 13) % 20000 - 10000), static_cast<int16_t>(i % 3000 + 1)};
    });
  }
  // The project's window active, and Window > Transport Control open on it.
  void Activate(ProjektInfo* p) {
    ActivateWindowOf(*program, p);
    if (!TransportWindowRules()) {
      ASSERT_TRUE(frame->ExecuteCommand(kTransportControl));
      ASSERT_NE(TransportWindowRules(), nullptr);
    }
  }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) AdvanceSimulatedClockMs(10);
    QApplication::processEvents();
  }
  // The user's answers: Make CD in the mode of its radio (297: on the fly),
  // one copy; Track Bouncing of the complete project; a new file's name.
  // `whileOpen` runs while the Make CD dialog is open, before its OK.
  void Answer(int modeRadio = 297, std::function<void()> whileOpen = {}) {
    user.answer = [this, modeRadio, whileOpen](QDialog* d) {
      const QString n = d->objectName();
      if (auto* files = qobject_cast<QFileDialog*>(d)) {
        files->findChild<QLineEdit*>("fileNameEdit")
            ->setText(QString::fromStdString(program->Home().Work() + "MIX" + std::to_string(++named) + ".HDP"));
        d->accept();
        return true;
      }
      if (n == "199") {
        d->findChild<QRadioButton*>(QString::number(modeRadio))->setChecked(true);
        d->findChild<QRadioButton*>("327")->setChecked(true);
        d->findChild<QCheckBox*>("318")->setChecked(false);
        if (whileOpen) whileOpen();
      } else if (n == "107") {
        d->findChild<QLineEdit*>("1043")->setText("1");
      } else if (n == "129") {
        d->findChild<QRadioButton*>("tb_Range1")->setChecked(true);  // Complete Project
      } else {
        return false;
      }
      answered.push_back(n.toStdString());
      d->accept();
      return true;
    };
  }
  // Play Once of the active window from the project's start, and the peer
  // told of the start.
  void PlayFromStart(ProjektInfo* p) {
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    ASSERT_TRUE(frame->ExecuteCommand(kPlayOnce));
    ASSERT_EQ(IsPlaying, 1);
    EXPECT_EQ(peer->StartsAndStops(), std::vector<std::string>{kHeardStart});
    Run(200);
    ASSERT_EQ(IsPlaying, 1);
  }
  // After the render: nothing plays, the transport shows the stop, the peer
  // heard it once; the first Play then plays the project from its start, and
  // Stop ends it.
  void StoppedAndPlaysAgain(ProjektInfo* p) {
    EXPECT_EQ(IsPlaying, 0) << "a play nobody hears is counted as running";
    EXPECT_TRUE(TransportWindowRules()->IsPressed(TB_STOP));
    EXPECT_FALSE(TransportWindowRules()->IsPressed(TB_PLAY));
    EXPECT_EQ(peer->StartsAndStops(), std::vector<std::string>{kHeardStop});
    Activate(p);
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    ASSERT_TRUE(frame->ExecuteCommand(kPlayOnce));
    EXPECT_EQ(IsPlaying, 1) << "the first Play only ended the play left behind";
    EXPECT_TRUE(TransportWindowRules()->IsPressed(TB_PLAY));
    EXPECT_EQ(peer->StartsAndStops(), std::vector<std::string>{kHeardStart});
    Run(300);
    EXPECT_EQ(IsPlaying, 1);
    ASSERT_TRUE(frame->ExecuteCommand(kStop));
    EXPECT_EQ(IsPlaying, 0);
    EXPECT_EQ(peer->StartsAndStops(), std::vector<std::string>{kHeardStop});
    Run(100);
    ClosePlayUnits();  // as the frame's timer does: the capture is complete
    WavContents wav;
    std::string error;
    ASSERT_TRUE(ReadWavFile(NullAudioCapturePath(0), &wav, &error)) << error;
    const std::vector<int16_t> heard = WavSamples16(wav);
    ASSERT_GE(heard.size(), 2u * 44100 / 10) << "the second play is heard";
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
  }

  std::unique_ptr<RunningProgram> program;
  std::unique_ptr<Peer> peer;
  CMainFrame* frame = nullptr;
  User user;
  std::string images;
  std::vector<std::string> answered;
  int named = 0;
};

// Tools > CD > Make CD... on the fly of the HD project that plays.
TEST_F(RenderStopDriveTest, MakeCdOnTheFlyWhilePlayingStopsThePlay) {
  ProjektInfo* hd = OpenPhysProjektFile(Wave("hd.wav"), 1, OPEN_SAMPLEFILE, 1, nullptr);
  ASSERT_NE(hd, nullptr);
  ASSERT_NO_FATAL_FAILURE(Activate(hd));
  ASSERT_NO_FATAL_FAILURE(PlayFromStart(hd));
  Answer();
  ASSERT_TRUE(frame->ExecuteCommand(kMakeCd));
  EXPECT_EQ(answered, (std::vector<std::string>{"199", "107"})) << ::testing::PrintToString(user.seen);
  ASSERT_EQ(CdImageLastDisc(), 1) << ::testing::PrintToString(user.messages);
  StoppedAndPlaysAgain(hd);
}

// Tools > Track Bouncing... of the VIP that plays, into a new HD project.
TEST_F(RenderStopDriveTest, TrackBouncingWhileAVipPlaysStopsThePlay) {
  ProjektInfo* vip = CreateNewVIP(4, 1);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(OpenPhysProjektFile(Wave("object.wav"), 1, OPEN_SAMPLEFILE, 1, vip), nullptr);
  ASSERT_EQ(GetTrack(vip, 0)->si_Objects.count, 1);
  ASSERT_NO_FATAL_FAILURE(Activate(vip));
  ASSERT_NO_FATAL_FAILURE(PlayFromStart(vip));
  Answer();
  ASSERT_TRUE(frame->ExecuteCommand(kTrackBouncing));
  EXPECT_EQ(answered, std::vector<std::string>{"129"}) << ::testing::PrintToString(user.seen);
  EXPECT_EQ(named, 1) << "the bounce's file was named";
  StoppedAndPlaysAgain(vip);
}

// A peer starts play while the Make CD dialog is open: the write after its
// OK stops it, on the fly from an HD project and from a VIP's objects' own
// files, where nothing is rendered.
TEST_F(RenderStopDriveTest, APeersStartWhileTheMakeCdDialogIsOpenIsStoppedByTheWrite) {
  for (const bool onTheFly : {true, false}) {
    SCOPED_TRACE(onTheFly ? "on the fly" : "the objects' own files");
    ProjektInfo* p = nullptr;
    if (onTheFly) {
      p = OpenPhysProjektFile(Wave("hd.wav"), 1, OPEN_SAMPLEFILE, 1, nullptr);
    } else {
      p = CreateNewVIP(4, 2);  // a stereo VIP, as a disc wants it
      ASSERT_NE(p, nullptr);
      ASSERT_NE(OpenPhysProjektFile(Wave("object.wav"), 1, OPEN_SAMPLEFILE, 1, p), nullptr);
    }
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(Activate(p));
    if (!onTheFly) {
      ASSERT_TRUE(frame->ExecuteCommand(33156));  // Set Track Indices on Object Edges
      ASSERT_TRUE(frame->ExecuteCommand(33171));  // CD > Make CD (no calculations)
    }
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    bool startedByPeer = false;
    answered.clear();
    Answer(onTheFly ? 297 : 298, [&] {
      peer->Say("send 3 102 0");
      EXPECT_EQ(peer->Answer(), "answer 0 1");
      startedByPeer = IsPlaying == 1;
    });
    ASSERT_TRUE(frame->ExecuteCommand(kMakeCd));
    EXPECT_TRUE(startedByPeer);
    EXPECT_EQ(answered, (std::vector<std::string>{"199", "107"})) << ::testing::PrintToString(user.seen);
    ASSERT_EQ(CdImageLastDisc(), onTheFly ? 1 : 2) << ::testing::PrintToString(user.messages);
    StoppedAndPlaysAgain(p);
  }
}

}  // namespace
