#pragma once
// What the tests that drive the real program share: a home of their own for
// the program's folders, stereo wave files to open, a user at the keyboard
// who answers each modal window as it comes up, and the checks of a drawn
// window's picture. Qt's offscreen platform, the null audio device.
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CTev4App;
class QDialog;
class QFileDialog;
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
// User's to answer (one made before the program).
enum class ProgramStart { Quiet, NewUser };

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

 private:
  ProgramHome home_;
  std::unique_ptr<CTev4App> app_;
  bool started_ = false;
};

// The whole program started as a new user starts it: a fresh home of its
// own (tag) as ProgramStart::NewUser has it, the default settings, no
// arguments, so the start-up VIP opens with
// its record dialog (cancelled as it shows) and a box greets the user (the
// Tip of the Day or About), which gets the Escape key as a user closes it;
// only the press arrives, its release going to another window. When the
// test ends every window closes unasked and the run is let go.
class NewUserProgram {
 public:
  explicit NewUserProgram(const std::string& tag);
  ~NewUserProgram();
  NewUserProgram(const NewUserProgram&) = delete;
  NewUserProgram& operator=(const NewUserProgram&) = delete;

  bool Started() const { return started_; }
  CTev4App& App() const { return *app_; }
  const ProgramHome& Home() const { return home_; }
  // The title of the box that greeted the user ("" when none did).
  const std::string& Greeting() const { return greeting_; }

 private:
  ProgramHome home_;
  std::unique_ptr<CTev4App> app_;
  bool started_ = false;
  std::string greeting_;
};

// The record dialog that a start with the start-up VIP opens is closed with
// Cancel as soon as it shows (the program start waits for it), while the
// returned watcher lives. Call before InitInstance; a User does the same.
std::unique_ptr<QTimer> CancelStartRecordDialog();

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

// That wave opened in the program, its hiss taken by Effects > Get Noise
// Sample, and its window active again with the hiss still marked: where both
// noise reductions start. Null when the wave, the open or the sample failed.
struct ProjektInfo;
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

 private:
  QTimer timer_;
  bool busy_ = false;
};
