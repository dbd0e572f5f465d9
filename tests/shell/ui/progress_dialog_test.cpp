/*
 * Drives the progress dialog against real worker threads, which report range, position and a final
 * code through the state the dialog hands out. The first three tests start their own worker and
 * run exec() on the test thread; the last two go through RunAviJob with InstallJobDialog in place,
 * on clips made by ffmpeg. A worker ends the wait with SetDone, and its code is the result.
 * Cancelling only raises a flag that the worker has to poll, so the dialog stays until the worker
 * answers.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/soundfile/aviaudio.h"
#include "model/soundfile/avijobs.h"
#include "platform/file/file.h"
#include "platform/sys/service.h"
#include "platform/msg/msg.h"
#include "platform/ui/services.h"
#include "shell/ui/progress_dialog.h"
#include "shell/ui/qt_services.h"

namespace {

TEST(ProgressDialog, WorkerDoneBeforeTheFirstTickClosesOnIt) {
  CProgressDlg dlg;
  int task = 3;
  dlg.State().SetTaskData(&task);
  // Joined before exec(), so the dialog opens on a finished job. The code 3 goes through the task
  // data into SetDone and has to come back out of exec().
  std::thread worker([&dlg] {
    CProgressState& s = dlg.State();
    s.SetRange(0, 10);
    s.OffsetPos(10);
    s.SetDone(*static_cast<int*>(s.GetTaskData()));
  });
  worker.join();
  QElapsedTimer t;
  t.start();
  const int code = dlg.exec();
  // The finished job is noticed at a poll, not on opening, so about one interval has to pass. The
  // 50 ms taken off allow for a timer that fires early.
  EXPECT_GE(t.elapsed(), CProgressDlg::kPollMs - 50);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(dlg.State().GetResult(), 3);
  // The bar counts in percent: position 10 in the range 0 to 10 gives 100.
  EXPECT_EQ(dlg.Bar()->value(), 100);
  // An empty caption shows "running...".
  EXPECT_EQ(dlg.windowTitle(), "running...");
}

TEST(ProgressDialog, CancelWaitsForTheWorker) {
  CProgressDlg dlg;
  dlg.SetCaption("Copying video");
  std::atomic<bool> sawCancel{false};
  std::thread worker([&] {
    CProgressState& s = dlg.State();
    // A million steps of at least 50 microseconds last 50 seconds or more, so the bar is far from
    // its end when Escape comes at 100 ms.
    s.SetRange(0, 1000000);
    while (!s.IsCancelled()) {
      s.OffsetPos(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    sawCancel = true;
    // The job finishes its cleanup a while after it saw the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    s.SetDone(8);
  });
  bool stayedOpen = false;
  QTimer::singleShot(100, &dlg, [&] {
    EXPECT_EQ(dlg.windowTitle(), "Copying video");
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.CancelButton()->isEnabled());
    // Looks at about 550 ms, while the worker, cancelled at about 100 ms, is still in its 500 ms
    // cleanup and calls SetDone after 600 ms at the earliest.
    QTimer::singleShot(450, &dlg, [&] { stayedOpen = dlg.isVisible(); });
  });
  dlg.exec();
  worker.join();
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(stayedOpen);
  // The worker's own code survives the cancel.
  EXPECT_EQ(dlg.State().GetResult(), 8);
}

TEST(ProgressDialog, ClosingTheWindowOnlyCancels) {
  CProgressDlg dlg;
  // Ends only if close() below arrives as a cancel request; otherwise exec() would wait for good.
  std::thread worker([&] {
    while (!dlg.State().IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dlg.State().SetDone(0);
  });
  QTimer::singleShot(50, &dlg, [&] {
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
  });
  EXPECT_EQ(dlg.exec(), 0);
  worker.join();
}

// An AVI job waits in the dialog, whose Cancel stops it before its next
// audio chunk: the copy it was writing is gone.
TEST(ProgressDialog, AnAviJobWaitsInItAndItsCancelStopsTheJob) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  namespace fs = std::filesystem;
  // mkdtemp writes the unique name over the X's, so it needs a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "tess-jobdlg-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string avi = (dir / "in.avi").string(), wave = (dir / "mix.wav").string();
  const std::string out = (dir / "out.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=2 -f lavfi "
                         "-i sine=d=2 -c:v mpeg4 -c:a pcm_s16le '" + avi + "' && ffmpeg -v error "
                         "-y -f lavfi -i sine=d=1 -c:a pcm_s16le '" + wave + "'").c_str()),
            0);
  InstallJobDialog();
  // The worker holds at its third chunk until the dialog's Cancel reaches it.
  SetAviChunkHook([](int chunk, CProgressState& state) {
    // Chunks count from 0, so 2 is the third. The limit of 2000 waits of 5 ms, about 10 seconds,
    // lets a lost cancel fail the test instead of hanging it.
    for (int k = 0; chunk == 2 && k < 2000 && !state.IsCancelled(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  bool shown = false;
  // Queued now, but run by the event loop once RunAviJob waits in the dialog, which is then the
  // active modal widget.
  QTimer::singleShot(0, [&shown] {
    auto* dlg = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    shown = dlg->windowTitle() == "Replace Audio Part in the video copy";
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  });
  AviJobParams job;
  job.type = AVIJOB_COPY;
  job.aviPath = avi;
  job.secondPath = out;
  job.wavePath = wave;
  EXPECT_EQ(RunAviJob(&job, 110), AVIJOB_CANCELLED);
  SetAviChunkHook(nullptr);
  service::ResetAll();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(fs::exists(out));
  fs::remove_all(dir);
}

// A job that has to tell the user something asks the user-interface thread,
// which is waiting in the dialog: the box comes up on that thread while the
// worker waits for it, and the job ends with its failure.
TEST(ProgressDialog, AMessageOfTheWorkerIsShownByTheWaitingDialog) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tess-jobmsg-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string avi = (dir / "in.avi").string(), wave = (dir / "mix.wav").string();
  // The folder "missing" is never created, so the job cannot open its output.
  const std::string out = (dir / "missing" / "out.avi").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:d=1 -f lavfi "
                         "-i sine=d=1 -c:v mpeg4 -c:a pcm_s16le '" + avi + "' && ffmpeg -v error "
                         "-y -f lavfi -i sine=d=1 -c:a pcm_s16le '" + wave + "'").c_str()),
            0);
  // Stands in for the real message box: notes the text and the calling thread, and answers at
  // once.
  struct Boxes final : UiServices {
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
    UiAnswer ShowMessageBox(const MessageBoxRequest& request) override {
      texts.push_back(request.text);
      threads.push_back(std::this_thread::get_id());
      return UiAnswer::Button1;
    }
  } boxes;
  SetUiServices(&boxes);
  InstallJobDialog();
  QObject queue;
  ConnectMessageQueueToEventLoop(&queue);
  AviJobParams job;
  job.type = AVIJOB_COPY;
  job.aviPath = avi;
  job.secondPath = out;
  job.wavePath = wave;
  EXPECT_EQ(RunAviJob(&job, 110), AVIJOB_WRITE);
  // Undone before the assertions, because a failing ASSERT leaves the test at once and boxes and
  // queue are locals.
  SetMsgWakeHook(nullptr);
  service::ResetAll();
  SetUiServices(nullptr);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("out.avi"), std::string::npos) << boxes.texts[0];
  // A box raised directly by the worker would carry another thread's id.
  EXPECT_EQ(boxes.threads[0], std::this_thread::get_id());
  EXPECT_EQ(PendingMessageCount(), 0);
  EXPECT_FALSE(fs::exists(out));
  fs::remove_all(dir);
}

}  // namespace
