/*
 * Starts the real program, or just its main frame, inside a throwaway home folder, then plays the
 * user: timers poll for modal windows and answer them while the code that raised them is still
 * blocked in the window's own event loop. Program-wide state, service slots, hooks and the audio
 * device are shared by the whole process, so a run is bracketed by StartProgramRun and
 * EndProgramRun, with the home made first and removed last. The rest makes repeatable wave files,
 * opens them through the program, and reads back track values or drawn pixels for a test to
 * compare.
 */
#include "tests/shell/ui/drive_support.h"
#include "tests/shell/ui/qt_settings_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "engine/playcontrol.h"
#include "model/base/settings.h"
#include "model/project/projekt.h"
#include "model/project/reserved_projekts.h"
#include "model/project/undo.h"
#include "model/projfile/session.h"
#include "model/store/vpointer.h"
#include "model/project/viewsection.h"
#include "platform/audio/null_device.h"
#include "platform/audio/wavfile.h"
#include "platform/msg/msg.h"
#include "model/state/state.h"
#include "platform/profile/profile.h"
#include "shell/app.h"
#include "shell/tev4doc.h"
#include "shell/ui/app.h"
#include "shell/ui/program/install_list.h"
#include "shell/ui/main_window.h"
#include "shell/ui/play/play_commands.h"
#include "shell/ui/qt_services.h"
#include "shell/playback.h"
#include "engine/playunit.h"
#include "model/project/objects.h"
#include "platform/ui/services.h"
#include "view/redraw.h"
#include "view/ui/draw/draw.h"

namespace fs = std::filesystem;

// If mkdtemp fails, the constructor returns with dir_ empty and no environment variable changed;
// the test is marked failed but goes on.
ProgramHome::ProgramHome(const std::string& tag, bool fresh) {
  KeepQtSettingsForTheProcess();
  std::string pattern = (fs::temp_directory_path() / ("tess_" + tag + "_XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "no temporary folder for " << tag;
    return;
  }
  // By now mkdtemp has replaced the six X's in pattern with the name of the folder it made.
  dir_ = pattern;
  for (const char* sub : {"runtime", "home", "work", "capture"}) fs::create_directories(dir_ / sub);
  // A runtime folder others may enter is refused (by Qt too, which then makes
  // one of its own under the temporary folder and leaves it there).
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  // The two variables are unset rather than set empty, so a fresh start looks like a login where
  // nobody defined them and paths fall back on HOME.
  if (fresh) {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  } else {
    for (const char* sub : {"config", "data"}) fs::create_directories(dir_ / sub);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
  // HOME is copied into a string before setenv below replaces it, since the pointer getenv returns
  // need not survive that call.
  if (const char* home = getenv("HOME")) {
    savedHome_ = home;
    hadHome_ = true;
  }
  setenv("HOME", (dir_ / "home").c_str(), 1);
  setenv("TESSAROVEN_AUDIO", "null", 1);
}

ProgramHome::~ProgramHome() {
  if (hadHome_)
    setenv("HOME", savedHome_.c_str(), 1);
  else
    unsetenv("HOME");
  // The error_code overload keeps a folder that cannot be removed from throwing out of a
  // destructor. An empty dir_ means no folder was made.
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

// The hooks are global slots, so one left set would still be called in the next test, after the
// window it serves is gone. Setting them to null needs no running program.
void ReleaseProgramHooks() {
  SetProjektWindowCommandsHook(nullptr);
  SetPreloadDialogHook(nullptr);
  SetPrerollDialogHook(nullptr);
  SetPlayCursorHook(nullptr);
  SetScrubMouseHook(nullptr);
  SetViewPainter(nullptr);
  RangeChangeHook = nullptr;
  RangeSectionHook = nullptr;
  ShutdownAudio();
  ResetNullAudio();
}

// The order matters: ResetAllState empties the service slots, so InstallProgramServices has to
// come last or its work would be wiped. Audio is shut down before the null device is reset.
void StartProgramRun() {
  ResetMessageQueue();
  ResetAllState();  // every service slot too
  ShutdownAudio();
  ResetNullAudio();
  InstallProgramServices();
}

// Hooks and audio go first, while the state they may refer to is still there; only then are the
// state and the message queue reset.
void EndProgramRun() {
  ReleaseProgramHooks();
  ResetAllState();
  ResetMessageQueue();
}

// home_ is declared before app_, so the environment points into the new home before the program
// object exists, and the folder is removed only after the destructor body has quit the program.
// Only a Quiet start gets a home that is not fresh.
RunningProgram::RunningProgram(const std::string& tag, ProgramStart start)
    : home_(tag, start != ProgramStart::Quiet) {
  StartProgramRun();
  // The profile must be on disk before InitInstance runs. It holds the default flags with the
  // single start-up VIP bit cleared, and its folder is created first because a new home has none.
  if (start == ProgramStart::Quiet) {
    std::filesystem::create_directories(std::filesystem::path(ProgramProfilePath()).parent_path());
    WritePrivateProfileString("Factors", "Flags", std::to_string(FLAGS_DEFAULT & ~FLAGS_START_VIP_RECORD),
                              ProgramProfilePath());
  }
  app_ = std::make_unique<CTev4App>();
  // The watcher has to run before InitInstance, which waits inside the start windows. Being local,
  // it stops when the constructor ends, so later dialogs are not answered by it.
  std::unique_ptr<QTimer> starting;
  if (start == ProgramStart::NewUserGreeted) starting = AnswerStartWindows(&greeting_);
  started_ = app_->InitInstance(start == ProgramStart::Quiet ? std::vector<std::string>{"-e"}
                                                             : std::vector<std::string>{});
}

RunningProgram::~RunningProgram() { QuitProgram(app_); }

// Shared by every fixture that runs the whole program. A null app, or one whose start failed
// before it had a frame, skips the closing steps but still has its run ended. The caller's pointer
// is null afterwards.
void QuitProgram(std::unique_ptr<CTev4App>& app) {
  if (app && app->Frame()) {
    // With the change counts at zero the projects look unmodified, so closing the frame has no
    // changes to ask about.
    for (CTevMDIChildWnd* w : app->Frame()->ProjektWindows()) w->Doc()->Projekt()->pi_Changes = 0;
    app->Frame()->close();
    app->ExitInstance();
  }
  app.reset();
  EndProgramRun();
}

// The caller must already have a ProgramHome alive. EXPECT is used because ASSERT cannot return
// from a function with a result; the app is handed back even when the start failed, so that
// QuitProgram can clean up.
std::unique_ptr<CTev4App> StartFromTheDesktop() {
  StartProgramRun();
  auto app = std::make_unique<CTev4App>();
  const auto starting = AnswerStartWindows();
  EXPECT_TRUE(app->InitInstance({}));
  return app;
}

std::vector<std::string> WindowTitles(CTev4App& app) {
  std::vector<std::string> titles;
  for (CTevMDIChildWnd* w : app.Frame()->ProjektWindows()) titles.push_back(w->Doc()->Projekt()->pi_Name);
  return titles;
}

// app is a plain pointer into program and stays null when the start fails, since ASSERT returns
// before it is set.
void ProgramDriveTest::SetUp() {
  program = std::make_unique<RunningProgram>(tag_);
  ASSERT_TRUE(program->Started());
  app = &program->App();
}

RestartedProgramTest::RestartedProgramTest(std::string tag) : tag_(std::move(tag)) {}
// Defaulted here and not in the header, where CTev4App is only forward declared: destroying the
// unique_ptr needs the complete type.
RestartedProgramTest::~RestartedProgramTest() = default;

// Only the home is made here; the test calls Start itself, as often as it likes. Unexpected
// windows are noted in the user's lists without failing the test.
void RestartedProgramTest::SetUp() {
  home = std::make_unique<ProgramHome>(tag_);
  user.failOnUnexpected = false;
  user.acceptOpenButton = true;
}

// The program quits before its home goes, so its folders still exist while it closes.
void RestartedProgramTest::TearDown() {
  Quit();
  home.reset();
}

void RestartedProgramTest::Start() {
  StartProgramRun();
  app = std::make_unique<CTev4App>();
  ASSERT_TRUE(app->InitInstance({"-e"}));
}

// The check lets a test quit the program itself and TearDown call this again without ending a run
// twice.
void RestartedProgramTest::Quit() {
  if (app) QuitProgram(app);
}

// The child replaces itself with a new copy of this executable, so it starts without the parent's
// Qt and program state. The result is the raw status from waitpid, to be read with WIFEXITED,
// WEXITSTATUS or WIFSIGNALED; an exit code of 127 means the exec failed.
int RestartedProgramTest::RunChildTest(const std::string& filter,
                                       const std::vector<std::pair<const char*, std::string>>& variables) {
  const std::string tmp = home->Dir().string() + "/tmp";
  std::filesystem::create_directories(tmp);
  const pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // Kept in a named string because argv below holds a pointer into it until execv.
    const std::string filterArgument = "--gtest_filter=" + filter;
    char self[] = "/proc/self/exe";
    // GoogleTest passes over tests with the DISABLED_ prefix, even when the filter names them,
    // unless this flag is given.
    char disabled[] = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, const_cast<char*>(filterArgument.c_str()), disabled, nullptr};
    ::execv(self, argv);
    ::_exit(127);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

ProjektInfo* ProgramDriveTest::Open(const std::string& name, int32_t frames,
                                    const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame) {
  return OpenStereoWave(*program, name, frames, frame);
}

// Activation passes through Qt's event queue, so the check comes only after ActivateWindowOf has
// processed events.
void ProgramDriveTest::Activate(ProjektInfo* p) {
  ActivateWindowOf(*program, p);
  ASSERT_EQ(app->Frame()->ActiveChild(), CMainFrame::WindowOf(p));
}

// The capture settings are in place before the services are installed, and Configure runs before
// the frame is built so the frame sees the settings it makes. The Qt services need the frame as
// their parent window, so they come after it.
void FrameDriveTest::SetUp() {
  CoreTest::SetUp();
  home = std::make_unique<ProgramHome>(tag_);
  CaptureNullAudioIn(*home);
  InstallProgramServices();
  Configure();
  frame = new CMainFrame;
  services = std::make_unique<QtUiServices>(frame);
  SetUiServices(services.get());
  EngineInitPlayListLock();
  frame->resize(width_, height_);
  frame->show();
  QApplication::processEvents();
}

// Taken down in the reverse sense of SetUp: objects, playback, the test's windows, the frame, the
// services, and the home last.
void FrameDriveTest::TearDown() {
  if (vip) {
    // The list head is read afresh each time round, since DeleteObject takes away the entry just
    // read; the loop ends when the track is empty.
    for (auto* t = GetTrack(vip, 0); t; t = NextEntry(t))
      while (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects.list)) DeleteObject(t, o);
    FreeUndoProjekts(vip);  // its undo levels' objects too
  }
  StopPlay();
  ClosePlayUnits();
  CloseWindows();
  delete frame;
  // The global slot is pointed back at the fixture's own services before the Qt ones are
  // destroyed, or it would be left dangling.
  SetUiServices(ui.get());
  services.reset();
  InitPlayUnits();
  ReleaseProgramHooks();
  CoreTest::TearDown();
  home.reset();
}

// Polls every 10 ms, which works because a modal dialog's event loop still fires timers. It stops
// after the first record dialog; destroying the returned timer ends the watch earlier.
std::unique_ptr<QTimer> CancelStartRecordDialog() {
  auto timer = std::make_unique<QTimer>();
  QTimer* t = timer.get();
  AnswersWhileRunning(t, [](const QWidget* w) { return w->objectName() == "RecordParameterDialog"; });
  QObject::connect(t, &QTimer::timeout, [t] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "RecordParameterDialog") {
      d->reject();
      t->stop();
    }
  });
  timer->start(10);
  return timer;
}

// Returning false for any other title leaves that dialog to the user's normal handling. The flag
// behind shown must outlive the returned function.
std::function<bool(QDialog*)> OkProjectInformationWithoutReadOnlyBox(bool* shown) {
  return [shown](QDialog* d) {
    if (d->windowTitle() != "Project Information") return false;
    *shown = true;
    // A box that is present but hidden passes, and so does a dialog without one.
    for (QCheckBox* b : d->findChildren<QCheckBox*>())
      if (b->text() == "Read only") EXPECT_FALSE(b->isVisible());
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
      if (b->text() == "OK") b->click();
    return true;
  };
}

std::unique_ptr<QTimer> AnswerStartWindows(std::string* greeting) {
  auto timer = std::make_unique<QTimer>();
  AnswersWhileRunning(timer.get(), [](const QWidget* w) { return qobject_cast<const QDialog*>(w) != nullptr; });
  QObject::connect(timer.get(), &QTimer::timeout, [greeting] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    if (d->objectName() == "RecordParameterDialog") {
      d->reject();
    } else if (!d->property("escaped").toBool()) {
      // The mark is stored on the dialog itself, so later ticks do not press Escape on it again
      // while another greeting box still gets its own. Mark and title are both dealt with before
      // the key press, which may close the dialog.
      d->setProperty("escaped", true);
      if (greeting) *greeting = d->windowTitle().toStdString();
      QTest::keyPress(d, Qt::Key_Escape);
    }
  });
  timer->start(10);
  return timer;
}

// The device is shut down and reset before the new configuration is set, since a reset afterwards
// would discard the capture folder.
void CaptureNullAudioIn(const ProgramHome& home) {
  ShutdownAudio();
  ResetNullAudio();
  NullAudioConfig config;
  config.captureDirectory = (home.Dir() / "capture").string();
  SetNullAudioConfig(config);
  UseSimulatedClock(true);
}

namespace {

// Gathers all frames in memory as left, right pairs, then writes them in one go. An empty string
// means the file could not be opened or closed properly.
std::string WriteStereoWave16At(const std::string& path, int32_t frames,
                                const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame, int32_t rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = static_cast<uint32_t>(rate);
  f.wBitsPerSample = 16;
  // Two channels of two bytes make four bytes a frame, so 44100 frames a second need 176400 bytes
  // a second.
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = static_cast<uint32_t>(rate) * 4;
  std::vector<int16_t> values;
  values.reserve(static_cast<size_t>(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) {
    const auto [left, right] = frame(i);
    values.push_back(left);
    values.push_back(right);
  }
  WavCaptureWriter w;
  if (!w.Open(path, f)) return {};
  // The size is in bytes: 20000 frames give 40000 values and 80000 bytes.
  w.Append(reinterpret_cast<const char*>(values.data()), values.size() * 2);
  return w.Close() ? path : std::string();
}

}  // namespace

std::string WriteStereoWave16(const std::string& path, int32_t frames,
                              const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame) {
  return WriteStereoWave16At(path, frames, frame, 44100);
}

User::User() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
  timer_.start(10);
}

// One tick of the user's timer handles at most one window. Message boxes are dealt with first;
// then a test's own answer function gets its chance, and only when it returns false do Answer or
// Press take over.
void User::Look() {
  QWidget* w = QApplication::activeModalWidget();
  // A box that holds nothing is a box still, to be read and answered.
  if (!w)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(top) && top->isVisible()) w = top;
  // A message box may come from a dialog being answered.
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    messages.push_back(box->text().toStdString());
    seen.push_back(messages.back());
    if (this->box && this->box(box)) return;
    // The first button in the box's list is clicked whatever it means; a test that needs another
    // one closes the box through its own function above.
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    return;
  }
  if (!w || answering_) return;
  // The record dialog (a start with the start-up VIP, File > Record) is
  // closed unnoted, as a user who does not record closes it.
  if (auto* record = qobject_cast<QDialog*>(w);
      closeRecordDialog && record && record->objectName() == "RecordParameterDialog") {
    record->reject();
    return;
  }
  answering_ = true;
  if (auto* files = qobject_cast<QFileDialog*>(w)) {
    if (!answer || !answer(files)) Answer(files);
  } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
    if (!answer || !answer(dialog)) Press(dialog);
  } else {
    Note(w->windowTitle().toStdString(), true);
    w->close();
  }
  answering_ = false;
}

// Every window lands in seen, and only unwanted ones in unexpected too. ADD_FAILURE records the
// failure without leaving the function, so the window still gets dismissed.
void User::Note(const std::string& what, bool unwanted) {
  seen.push_back(what);
  if (!unwanted) return;
  unexpected.push_back(what);
  if (failOnUnexpected) ADD_FAILURE() << "\"" << what << "\" not expected";
}

// Captions are compared exactly, including any & that marks a shortcut, so a button "&Yes" needs
// "&Yes" in presses. When no button matches, the question is rejected and the caption stays at the
// front for the next one.
void User::Press(QDialog* question) {
  auto* label = question->findChild<QLabel*>();
  const std::string text = label ? label->text().toStdString() : question->windowTitle().toStdString();
  QPushButton* button = nullptr;
  if (!presses.empty())
    for (QPushButton* b : question->findChildren<QPushButton*>())
      if (b->text().toStdString() == presses.front()) button = b;
  Note(text, !button);
  if (!button) {
    question->reject();
    // A dialog whose Cancel does not close it (the comment's cuts its text)
    // is closed as a user gives up on it.
    if (question->isVisible()) question->done(QDialog::Rejected);
    return;
  }
  // The queue moves on before the click, as the click can run code that raises the next question.
  questions.push_back(text);
  presses.pop_front();
  QTest::mouseClick(button, Qt::LeftButton);
}

// Finds the controls by the object names Qt gives them in its own file dialog; a dialog lacking
// them is noted as unexpected and rejected.
void User::Answer(QFileDialog* dialog) {
  const std::string title = dialog->windowTitle().toStdString();
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
  QAbstractButton* ok = nullptr;
  if (buttons)
    for (QAbstractButton* b : buttons->buttons())
      if (b->text() == "OK" || (acceptOpenButton && (b->text() == "&Open" || b->text() == "Open")))
        ok = b;
  if (names.empty() || !edit || !ok) {
    // The title alone means no name was queued. Otherwise the suffix says which control was
    // missing, the OK button being reported first when both are.
    Note(title + (names.empty() ? "" : ok ? ": no name box" : ": no OK button"), true);
    dialog->reject();
    return;
  }
  Note(title, false);
  // Folder and suggested name are recorded now, before typing overwrites the name box.
  dialogs.push_back({title, dialog->directory().absolutePath().toStdString(), edit->text().toStdString()});
  // The name box has the focus, as on a desktop when the dialog comes up. The
  // activation is the window system's and may lag (an activation of the
  // frame may still be on its way): the dialog takes the name the same way
  // without it.
  dialog->activateWindow();
  QApplication::processEvents();
  edit->setFocus();
  edit->clear();
  const QString name = QString::fromStdString(names.front());
  QTest::keyClicks(edit, name);
  names.pop_front();
  // Typing can open the completion list, a popup that would otherwise still be up when OK is
  // clicked.
  if (QWidget* completion = QApplication::activePopupWidget()) completion->close();
  QTest::mouseClick(ok, Qt::LeftButton);
  // A dialog still showing after the click did not accept the name; it is rejected so the program
  // does not stay blocked in it.
  if (dialog->isVisible()) {
    // What the box held and whether OK could be pressed tell a name the
    // dialog refused from a click that found OK greyed.
    Note(title + ": name refused (" + edit->text().toStdString() + (ok->isEnabled() ? ")" : ", OK greyed)"), true);
    dialog->reject();
  }
}

int RedInk(const QImage& picture) {
  int red = 0;
  for (int y = 0; y < picture.height(); y++)
    for (int x = 0; x < picture.width(); x++) {
      const QRgb c = picture.pixel(x, y);
      // The comparison adds 0 or 1. A pixel of (200, 40, 40) counts, while (200, 120, 40) is too
      // green.
      red += qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  return red;
}

std::vector<int32_t> ColumnsNotSilentThenLoud(const QImage& picture, const ViewSection& s) {
  // The cast cuts the fraction: a height of 200 gives 99.998 and so row 99, which is why silence
  // is allowed one row either way.
  const int32_t zeroY = s.vs_Y + static_cast<int32_t>(32767.0f * s.vs_Height / 65535.0f);
  const int32_t middle = s.vs_X + (s.vs_Width + 1) / 2;
  std::vector<int32_t> wrong;
  for (int32_t x = s.vs_X + 2; x < s.vs_X + s.vs_Width; x++) {
    if (std::abs(x - middle) <= 2) continue;
    // The limits start crossed over, so a column without a purely black pixel keeps top at
    // INT32_MAX and is known as undrawn.
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int32_t y = s.vs_Y; y <= s.vs_Y + s.vs_Height; y++)
      if (picture.pixel(x, y) == qRgb(0, 0, 0)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    const bool drawn = top != INT32_MAX;
    const bool silent = drawn && top >= zeroY - 1 && bottom <= zeroY + 1;
    const bool loud = drawn && (top <= s.vs_Y + 2 || bottom >= s.vs_Y + s.vs_Height - 2);
    // An undrawn column is wrong on both sides. With vs_Y 0 and height 200, silence must stay
    // within rows 98 to 100, and a loud column must reach row 2 or above, or row 198 or below; one
    // edge is enough.
    if (x < middle ? !silent : !loud) wrong.push_back(x);
  }
  return wrong;
}

// Left climbs by 7 from -10000 to 10993 over 3000 frames, right falls by 9 from 0 to -17991 over
// 2000, so both fit 16 bits for any i from 0 up.
std::pair<int16_t, int16_t> TakeFrame(int32_t i) {
  return {static_cast<int16_t>(i % 3000 * 7 - 10000), static_cast<int16_t>(-(i % 2000) * 9)};
}

// Left stays within -8000 to 7999 and right within -4500 to 4499. The product i * 37 has to fit 32
// bits, which holds up to about 58 million frames.
std::pair<int16_t, int16_t> SawFrame(int32_t i) {
  return {static_cast<int16_t>((i * 37) % 16000 - 8000), static_cast<int16_t>((i * 11) % 9000 - 4500)};
}

std::string WriteHissThenToneWave(const std::string& path, int32_t rate, int32_t hissFrames, int32_t frames) {
  // Mixes the place's bits and keeps the top 12, giving 0 to 4095, then shifts them to -2048 to
  // 2047. Places are 2k for left and 2k+1 for right, so the channels carry different noise.
  auto hiss = [](uint32_t at) {
    at = (at ^ 61u) ^ (at >> 16);
    at *= 9u;
    at ^= at >> 4;
    at *= 0x27d4eb2du;
    at ^= at >> 15;
    return static_cast<int>(at >> 20) - 2048;
  };
  // The header says the rate: a wave of another rate than 44.1 kHz was one
  // of 44.1 kHz to the program, whatever its tone was made for.
  return WriteStereoWave16At(
      path, frames,
      [&](int32_t k) {
        // The phase counts from frame 0, not from hissFrames, so the tone may enter part way
        // through a cycle. Tone and hiss together stay within about 10050, well inside 16 bits.
        const int tone = k >= hissFrames ? static_cast<int>(8000 * std::sin(2 * M_PI * 1000.0 * k / rate)) : 0;
        return std::pair<int16_t, int16_t>{static_cast<int16_t>(tone + hiss(2 * k)),
                                           static_cast<int16_t>(tone + hiss(2 * k + 1))};
      },
      rate);
}

ProjektInfo* OpenHissWithNoiseSample(const RunningProgram& program, int32_t rate, int32_t hissFrames,
                                     int32_t frames) {
  const std::string wave = WriteHissThenToneWave(program.Home().Work() + "hiss.wav", rate, hissFrames, frames);
  if (wave.empty()) return nullptr;
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  if (!p) return nullptr;
  CMainFrame* frame = program.App().Frame();
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  // The command further down works on the marked range, so the hiss alone is marked, leaving out
  // the tone that follows it.
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = hissFrames;
  if (!frame->ExecuteCommand(33234) || !GetNoiseSampleProjekt()) return nullptr;  // Effects > Get Noise Sample
  // Taking the sample may leave another window active, so the wave's own is chosen again for the
  // commands to come.
  frame->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
  return p;
}

DialogSteps::DialogSteps()
    : answerer_([this](const QWidget* w) { return !name_.empty() && w->objectName().toStdString() == name_; }) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Steps wait while there is no dialog yet or another modal window is on top, and carry on once
    // the driven dialog is the active one again.
    if (busy_ || !dialog || QApplication::activeModalWidget() != dialog || steps.empty()) return;
    busy_ = true;
    // The step is taken off the queue before it runs, so it may add further steps itself.
    auto step = std::move(steps.front());
    steps.pop_front();
    step(dialog);
    busy_ = false;
  });
  timer_.start(5);
}

// Only a failed write marks the test as failed here; a failed open just returns null, so callers
// have to check the result.
ProjektInfo* OpenStereoWave(const RunningProgram& program, const std::string& name, int32_t frames,
                            const std::function<std::pair<int16_t, int16_t>(int32_t)>& frame) {
  const std::string wave = WriteStereoWave16(program.Home().Work() + name, frames, frame);
  if (wave.empty()) {
    ADD_FAILURE() << name << " could not be written";
    return nullptr;
  }
  ProjektInfo* p = OpenProjektByName(wave, 0, 1);
  if (p) ActivateWindowOf(program, p);
  return p;
}

void ActivateWindowOf(const RunningProgram& program, ProjektInfo* p) {
  program.App().Frame()->MdiArea()->setActiveSubWindow(CMainFrame::WindowOf(p));
  QApplication::processEvents();
}

std::vector<int16_t> TrackValues(SampleInfo* t) { return TrackValues(t, 0, t->si_Length); }

// Both at and count are in single values, not frames, and count must not be negative, as it sizes
// the vector. The read pointer is released before returning.
std::vector<int16_t> TrackValues(SampleInfo* t, int32_t at, int32_t count) {
  std::vector<int16_t> out(static_cast<size_t>(count));
  VPointer* vp = CreateVPointer(t, at, VP_READ, 2, "TEST", __LINE__, 0);
  ReadSamples(vp, out.data(), count);
  FreeVPointer(vp, "TEST", __LINE__);
  return out;
}

// Frames become values by doubling: frames 10 to 20 are 20 values starting at value 20.
std::vector<int16_t> StereoFrames(ProjektInfo* p, int32_t from, int32_t to) {
  return TrackValues(GetTrack(p, 0), from * 2, (to - from) * 2);
}

// The separate Delete matters for an empty text, where typing nothing over the selection would
// leave the old words in place.
void TypeOver(QLineEdit* field, const char* text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// Replaces any answer function the user had. The lambda only remembers the dialog and claims it;
// the steps run later from this object's timer, so this object must outlive the user's use of it.
void DialogSteps::Drive(User& user, const std::string& name) {
  name_ = name;
  user.answer = [this, name](QDialog* d) {
    if (d->objectName().toStdString() != name) return false;
    dialog = d;
    return true;
  };
}

namespace {

bool HasButton(const QWidget* w, const QString& caption) {
  for (const QPushButton* b : w->findChildren<QPushButton*>())
    if (b->text() == caption) return true;
  return false;
}

}  // namespace

void AnswerSoon(const QString& caption, bool* answered, std::shared_ptr<ModalAnswerer> answerer) {
  if (!answerer)
    answerer = std::make_shared<ModalAnswerer>([caption](const QWidget* w) { return HasButton(w, caption); });
  // Each try is a single shot that books the next one when no button was found. The shared
  // answerer is passed along from try to try, and the chain ends once its test is over; answered
  // must stay valid until then.
  QTimer::singleShot(20, [caption, answered, answerer] {
    if (!answerer->InItsTest()) return;
    QWidget* w = QApplication::activeModalWidget();
    if (w)
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption) {
          *answered = true;
          // The flag is set before the click, which may not return until whatever it starts has
          // finished.
          QTest::mouseClick(b, Qt::LeftButton);
          return;
        }
    AnswerSoon(caption, answered, answerer);
  });
}

// Walks down one menu level per name. The shortcut after the tab and the & marks are dropped
// before comparing, so "&Open\tCtrl+O" matches "Open".
QAction* MenuCommand(CMainFrame& frame, const std::vector<QString>& path) {
  QList<QAction*> actions = frame.menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& name : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->text().section('\t', 0, 0).remove('&') == name) found = a;
    if (!found) return nullptr;
    if (found->menu()) actions = found->menu()->actions();
  }
  return found;
}

// Menu states are refreshed first because trigger does nothing on a disabled action. The path must
// not be empty.
void RunMenuCommand(CMainFrame& frame, const std::vector<QString>& path) {
  frame.UpdateCommandUI();
  QAction* a = MenuCommand(frame, path);
  ASSERT_NE(a, nullptr) << path.back().toStdString();
  a->trigger();
  QApplication::processEvents();
}
