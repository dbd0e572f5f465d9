#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "shell/ui/progress_dialog.h"

namespace {

TEST(ProgressDialog, WorkerDoneBeforeTheFirstTickClosesOnIt) {
  CProgressDlg dlg;
  int task = 3;
  dlg.State().SetTaskData(&task);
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
  EXPECT_GE(t.elapsed(), CProgressDlg::kPollMs - 50);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(dlg.State().GetResult(), 3);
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
    QTimer::singleShot(450, &dlg, [&] { stayedOpen = dlg.isVisible(); });
  });
  dlg.exec();
  worker.join();
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(dlg.State().GetResult(), 8);
}

TEST(ProgressDialog, ClosingTheWindowOnlyCancels) {
  CProgressDlg dlg;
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

}  // namespace
