#pragma once
// What the tests that drive the real program share: a home of their own for
// the program's folders, stereo wave files to open, a user at the keyboard
// who answers each modal window as it comes up, and the checks of a drawn
// window's picture. Qt's offscreen platform, the null audio device.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/ui/qt_services.h"
#include "tests/support/core_fixture.h"
#include "tests/support/modal_guard.h"

class CMainFrame;
class QAction;
class CTev4App;
class QFileDialog;
class QLineEdit;
class QMessageBox;
struct ProjektInfo;
struct SampleInfo;
struct ViewSection;

// A temporary folder with config, data, runtime, home, work and capture in
// it; the XDG variables and HOME point there and the null audio device is
// chosen while it lives; HOME is put back and the folder removed when it goes.
// A fresh home has only an empty home folder (and the test's work, capture
// and runtime folders): no XDG_CONFIG_HOME or XDG_DATA_HOME, so that the
// program's profile, its data and its project folders are what it makes.
class ProgramHome {
 public:
  explicit ProgramHome(const std::string& tag, bool fresh = false);
  ~ProgramHome();
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  // The work folder with a trailing slash.
  std::string Work() const { return (dir_ / "work").string() + "/"; }

 private:
  std::filesystem::path dir_;
  std::string savedHome_;
  bool hadHome_ = false;
};

// Lets go of every hook the windows, the play commands and the engine hand
// each other, and of the audio device.
void ReleaseProgramHooks();

// A program run from a fresh state: the message queue, every area's state and
// service slot, the audio device; then the program's install list.
void StartProgramRun();
// What StartProgramRun set up, let go again.
void EndProgramRun();

// How a RunningProgram starts. Quiet: with -e and without the start-up VIP,
// so no box and no window comes up in the way. NewUser: as a new user starts
// it from the desktop, in a fresh home, with no profile and no argument: the
// tip of the day, and NEW.VIP with its record dialog, come up and are a
// User's to answer (one made before the program). NewUserGreeted: the same
// start, its windows answered by the program's own look: the record dialog
// cancelled as it shows, the box that greets the user (the Tip of the Day or
// About) given the Escape key as a user closes it (only the press arrives,
// its release going to another window).
enum class ProgramStart { Quiet, NewUser, NewUserGreeted };

// The whole program started in a home of its own (tag); when the test ends
// every window closes unasked and the run is let go.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& tag, ProgramStart start = ProgramStart::Quiet);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Whether the program started.
  bool Started() const { return started_; }
  CTev4App& App() const { return *app_; }
  const ProgramHome& Home() const { return home_; }
  // The title of the box that greeted the user on a NewUserGreeted start
  // ("" when none did).
  const std::string& Greeting() const { return greeting_; }

 private:
  ProgramHome home_;
  std::unique_ptr<CTev4App> app_;
  bool started_ = false;
  std::string greeting_;
};

// A test of its own program, started quiet in a home named by `tag` before
// the test and let go after it, with the steps every such test takes.
class ProgramDriveTest : public ::testing::Test {
 protected:
  explicit ProgramDriveTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override;
  void TearDown() override { program.reset(); }

  // A stereo wave (frame i being frame(i)) written to the work folder and
  // opened; null when the wave could not be written or opened.
  ProjektInfo* Open(const std::string& name, int32_t frames,
                    const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame);
  // The project's window made the active one; it must then be.
  void Activate(ProjektInfo* p);

  std::unique_ptr<RunningProgram> program;
  CTev4App* app = nullptr;

 private:
  std::string tag_;
};

// The main frame, shown, with the real Qt services and the play engine on
// the null device (what it plays kept in the capture folder) in a home of the
// test's own (tag), without the program object around it.
class FrameDriveTest : public CoreTest {
 protected:
  explicit FrameDriveTest(std::string tag, int width = 900, int height = 600)
      : tag_(std::move(tag)), width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override;
  // The settings the frame starts with.
  virtual void Configure() {}
  // The test's own windows closed once play has stopped, before the frame.
  virtual void CloseWindows() {}

  CMainFrame* frame = nullptr;
  // Its objects let go of their source before the windows close in whatever
  // order.
  ProjektInfo* vip = nullptr;
  std::unique_ptr<QtUiServices> services;
  std::unique_ptr<ProgramHome> home;

 private:
  std::string tag_;
  int width_, height_;
};

// The record dialog that a start with the start-up VIP opens is closed with
// Cancel as soon as it shows (the program start waits for it), while the
// returned watcher lives. Call before InitInstance; a User does the same.
std::unique_ptr<QTimer> CancelStartRecordDialog();
// The windows of a start from the desktop answered as they show, by the
// program's own look: the record dialog cancelled, the box that greets the
// user given the Escape key once (its title kept in *greeting when asked).
std::unique_ptr<QTimer> AnswerStartWindows(std::string* greeting = nullptr);
// An answer for User::answer: Project Information is given OK, checking on
// the way that it offers no "Read only" box to lift; *shown tells it came.
std::function<bool(QDialog*)> OkProjectInformationWithoutReadOnlyBox(bool* shown);
// The program closed as a user quits it, its projects' changes given up,
// and the run let go.
void QuitProgram(std::unique_ptr<CTev4App>& app);
// The menu item of that path ("File", "Open Project", "Wave"), as the user
// finds it in the frame's menu bar; null when a step is missing.
QAction* MenuCommand(CMainFrame& frame, const std::vector<QString>& path);
// Chooses it, as the user clicks it, once the menus are brought up to date.
void RunMenuCommand(CMainFrame& frame, const std::vector<QString>& path);
// One start of the program as a user starts it from the desktop, without an
// argument, in the home that is there: the box that greets the user is
// closed with Escape and the record dialog of the new VIP is cancelled as
// they show.
std::unique_ptr<CTev4App> StartFromTheDesktop();
// The names of the project windows, as their titles show them.
std::vector<std::string> WindowTitles(CTev4App& app);

// The null device keeps what it plays in the home's capture folder, on the
// simulated clock.
void CaptureNullAudioIn(const ProgramHome& home);

// A 16-bit stereo wave file of `frames` frames, frame i being frame(i) (left,
// right); the path, or "" when it could not be written.
std::string WriteStereoWave16(const std::string& path, int32_t frames,
                              const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame);

// A 16-bit stereo wave at `rate` of white hiss (+-2048, from a hash of each
// value's place, so every run has the same) over `frames` frames, with a
// 1 kHz tone of amplitude 8000 added from frame `hissFrames` on: the noise
// reductions' material, its noise sample the first `hissFrames` frames.
std::string WriteHissThenToneWave(const std::string& path, int32_t rate, int32_t hissFrames, int32_t frames);

// Frame i of a take: a saw on the left, a falling one on the right.
std::pair<int16_t, int16_t> TakeFrame(int32_t i);
// Frame i of two saw teeth of different lengths and heights, left and right:
// material every effect changes.
std::pair<int16_t, int16_t> SawFrame(int32_t i);

// That wave opened in the program, its hiss taken by Effects > Get Noise
// Sample, and its window active again with the hiss still marked: where both
// noise reductions start. Null when the wave, the open or the sample failed.
ProjektInfo* OpenHissWithNoiseSample(const RunningProgram& program, int32_t rate, int32_t hissFrames,
                                     int32_t frames);

// The user at the keyboard: answers each modal window as it comes up and
// notes what it was. A file dialog gets the next name typed into its name box
// and its "OK" button pressed; a question the button of the next caption; a
// message box is read and its first button pressed; any other window nobody
// expects is noted and dismissed.
class User {
 public:
  struct Dialog {
    std::string title;
    std::string folder;
    std::string startName;
  };

  User();

  // Also press an "Open" button of a file dialog (the import dialog's).
  bool acceptOpenButton = false;
  // A window nobody expects fails the test at once (else it is only noted).
  bool failOnUnexpected = true;
  // The record dialog is closed unnoted, as a user who does not record
  // closes it; off, it is the answer's.
  bool closeRecordDialog = true;

  std::deque<std::string> names;        // to type, one per file dialog
  std::deque<std::string> presses;      // to press, one per question
  // A dialog (a file dialog too) the test answers itself: true when it did
  // (then nothing else is done to it).
  std::function<bool(QDialog*)> answer;
  // A message box the test looks at before it is answered (its text noted
  // already): true when the test closed it itself.
  std::function<bool(QMessageBox*)> box;
  std::vector<Dialog> dialogs;          // the file dialogs answered
  std::vector<std::string> questions;   // the texts of the questions answered
  std::vector<std::string> messages;    // the texts of the message boxes
  std::vector<std::string> seen;        // the title or text of every window answered
  std::vector<std::string> unexpected;  // those nobody was to see

 private:
  void Look();
  void Note(const std::string& what, bool unwanted);
  void Press(QDialog* question);
  void Answer(QFileDialog* dialog);

  QTimer timer_;
  bool answering_ = false;
  ModalAnswerer answerer_;  // every modal window
};

// A test that starts the program, quits it and starts it again in one home
// of its own (tag), as a user does around a kill; its user reads every box
// and takes the open button of each file dialog.
class RestartedProgramTest : public ::testing::Test {
 protected:
  explicit RestartedProgramTest(std::string tag);
  ~RestartedProgramTest() override;
  void SetUp() override;
  void TearDown() override;
  void Start();
  void Quit();
  // This test program again, as a child that runs only the disabled test
  // named by filter with the given variables set and its home's "tmp" as
  // TMPDIR (a killed child's files go with the home): its wait status.
  int RunChildTest(const std::string& filter, const std::vector<std::pair<const char*, std::string>>& variables);

  std::unique_ptr<ProgramHome> home;
  std::unique_ptr<CTev4App> app;
  User user;

 private:
  std::string tag_;
};

// Pixels in the red of "EMPTY" (a window drawn without its track).
int RedInk(const QImage& picture);
// The columns of a section that are wrong for a signal silent before the
// middle of the shown span and full-scale after it: left of the middle a dot
// on the zero line, right of it an edge reached (the columns next to the
// middle and the edit cursor's at the start aside).
std::vector<int32_t> ColumnsNotSilentThenLoud(const QImage& picture, const ViewSection& section);

// Steps a test takes in a modal dialog the user's answer handed over, one
// after the other while that dialog is the window on top, from a timer of
// their own: a box or a file dialog a step raises is then the user's to
// answer (the user's own timer does not fire inside its answer).
class DialogSteps {
 public:
  std::deque<std::function<void(QDialog*)>> steps;
  QDialog* dialog = nullptr;
  DialogSteps();
  // The user hands every dialog named `name` to these steps, and answers
  // the others as before.
  void Drive(User& user, const std::string& name);

 private:
  QTimer timer_;
  bool busy_ = false;
  std::string name_;
  ModalAnswerer answerer_;  // the dialogs named by Drive
};

// A 16-bit stereo wave of `frames` frames written to the work folder under
// `name` (frame i being frame(i)) and opened in the program, its window the
// active one; null when the wave or the open failed.
ProjektInfo* OpenStereoWave(const RunningProgram& program, const std::string& name, int32_t frames,
                            const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame);
// The project's window made the active one, as a click on it does.
void ActivateWindowOf(const RunningProgram& program, ProjektInfo* p);

// A track's values: all of them, or `count` from value `at` on.
std::vector<int16_t> TrackValues(SampleInfo* t);
std::vector<int16_t> TrackValues(SampleInfo* t, int32_t at, int32_t count);
// Frames [from, to) of a stereo project's first track as left, right pairs.
std::vector<int16_t> StereoFrames(ProjektInfo* p, int32_t from, int32_t to);

// A dialog's control by its id; one that is not there fails the test.
template <class T>
T* Control(QDialog* d, int id) {
  T* c = d->findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}
// The field's text typed over as a user does: all selected, deleted, typed.
void TypeOver(QLineEdit* field, const char* text);
// Clicks the button with the caption on the next modal window that has one,
// from a timer of its own (a question that comes up while a test's step runs
// in a dialog: the User's timer does not fire there); *answered tells it
// came. Such windows are answered until then, in this test.
void AnswerSoon(const QString& caption, bool* answered, std::shared_ptr<ModalAnswerer> answerer = nullptr);
