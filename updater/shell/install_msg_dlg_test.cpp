#include "shell/install_msg_dlg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "controls/qt/qt_window.h"
#include "qt_test_app.h"
#include "resources/resource.h"
#include "update_run_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

class InstallMsgDlgTest : public runtest::UpdateRunFixture {
 protected:
  // Shows the dialog modally; `whenDone` runs once the run has reported its
  // outcome and must end the loop (a watchdog ends it otherwise).
  void RunWindowed(CInstallMsgDlg& dialog, CUpdateRun& run, std::function<void(CInstallMsgDlg&)> whenDone) {
    testsupport::TestApplication();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // Success and failure both change the button to 确定, so this one text tells the end of
      // either.
      if (dialog.button().GetWindowText() == L"确定") {
        // Stopped first, so that `whenDone` cannot be entered again if it lets further events
        // through.
        poll.stop();
        whenDone(dialog);
      }
    });
    poll.start(20);
    QTimer::singleShot(60000, [&] { dialog.EndDialog(-2); });
    dialog.DoModal();
    // The caller goes on to read files and destroy the run, so the worker has to be finished by
    // then.
    run.JoinWorker();
  }

  // A windowed run over a running client: the prompt, a second modal window
  // over the progress window, is accepted; `whenDone` sees the outcome, then
  // the button is pressed.
  void RunAcceptingThePrompt(CUpdateRun& run, std::function<void(CInstallMsgDlg&)> whenDone) {
    CInstallMsgDlg dialog(run);
    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // The progress window is modal too, so the prompt is recognised as the active modal window
      // that is not the dialog itself.
      if (modal && modal != qtbackend::WidgetOf(dialog.GetSafeHwnd())) {
        accept.stop();
        // The middle of the IDOK button in the message template: with base units 6 x 13 it starts
        // at 40 * 6 / 4 = 60 and is 75 pixels wide, so its centre is near 97; down, 65 * 13 / 8 is
        // about 106 and half the height about 11, which gives 117.
        QWidget* ok = modal->childAt(QPoint(97, 117));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
      }
    });
    // The application comes before the timer's start, because a timer needs Qt's event dispatcher
    // to run.
    testsupport::TestApplication();
    accept.start(20);
    RunWindowed(dialog, run, [&](CInstallMsgDlg& d) {
      whenDone(d);
      QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
    });
    EXPECT_FALSE(accept.isActive());  // the prompt was shown
  }
};

TEST_F(InstallMsgDlgTest, ASuccessfulWindowedRunFillsTheBarAndItsButtonStartsTheClient) {
  release_.AddFile("a.dll", "A");
  release_.AddFile("b.dll", "B");
  auto run = MakeRun("true");
  CInstallMsgDlg dialog(*run);
  RunWindowed(dialog, *run, [&](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新完成！");
    EXPECT_EQ(d.statusText().GetWindowText(), L"");
    EXPECT_TRUE(d.updateSucceeded());
    // Two files give a range of 3 * 2 = 6. The count reaches 3 * 2 + 4 = 10 and so passes the
    // range, while the bar ends exactly at it.
    EXPECT_EQ(d.progress().range, 6);
    EXPECT_EQ(d.progress().position, 6);
    EXPECT_EQ(d.progressCount(), 10);  // 3N + 4 advances
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
  // The launcher runs as a process of its own, so its file can appear after the dialog has closed.
  WaitForFile(setup_.Path("launched"));
  EXPECT_EQ(ReadFile(setup_.Path("launched")), setup_.Path("setup/lumora") + "\n");
  EXPECT_EQ(Installed("b.dll"), "B");
  EXPECT_FALSE(fs::exists(WorkFolder()));  // the teardown removed the empty working folder
}

TEST_F(InstallMsgDlgTest, NothingToUpdateCountsFifteenPerPhase) {
  release_.AddFile("a.dll", "same");
  runtest::WriteFile(setup_.Path("setup/lumora/a.dll"), "same");
  auto run = MakeRun("true");
  CInstallMsgDlg dialog(*run);
  RunWindowed(dialog, *run, [](CInstallMsgDlg& d) {
    // Four phases of 15 make 60. The bar still stands at 100, because the success message sets the
    // position to the range whatever the count is.
    EXPECT_EQ(d.progressCount(), 60);
    EXPECT_EQ(d.progress().position, 100);
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
}

// The next run finds what this one fetched and checked, and fetches only the rest.
TEST_F(InstallMsgDlgTest, AFailedDownloadKeepsWhatItFetchedAndDoesNotStartTheClient) {
  release_.AddFile("a.dll", "A");
  release_.AddFile("b.dll", "B");
  auto run = MakeRun("true");
  fs::rename(dir_.Path("www/b.dll.acm"), dir_.Path("b.dll.acm"));
  {
    CInstallMsgDlg dialog(*run);
    RunWindowed(dialog, *run, [&](CInstallMsgDlg& d) {
      EXPECT_EQ(d.mainText().GetWindowText(), L"未成功下载更新文件，程序升级失败！");
      EXPECT_TRUE(fs::exists(WorkFolder() / "a.dll") || fs::exists(WorkFolder() / "a.dll.acm"));
      EXPECT_FALSE(d.updateSucceeded());
      QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(setup_.Path("launched")));
  EXPECT_EQ(Installed("a.dll"), "<missing>");

  fs::rename(dir_.Path("b.dll.acm"), dir_.Path("www/b.dll.acm"));
  auto again = MakeRun("true");
  CInstallMsgDlg dialog(*again);
  RunWindowed(dialog, *again, [&](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新完成！");
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("b.dll"), "B");
  const std::string log = server_.RequestLog();
  std::size_t fetchesOfA = 0;
  for (std::size_t at = 0; (at = log.find("GET /files/a.dll.acm ", at)) != std::string::npos; ++at) ++fetchesOfA;
  EXPECT_EQ(fetchesOfA, 1u);
}

TEST_F(InstallMsgDlgTest, FailureHeadlinesFollowTheStatus) {
  testsupport::TestApplication();
  auto run = MakeRun("true");
  CInstallMsgDlg dialog(*run);
  ASSERT_TRUE(dialog.Create());
  // Statuses 1 to 4 have headlines of their own; 6, 7 and 0 must all fall to the general one.
  const std::pair<std::intptr_t, const wchar_t*> cases[] = {
      {1, L"未找到更新配置文件，程序升级失败！"}, {2, L"未成功下载更新文件，程序升级失败！"},
      {3, L"未成功解压更新文件，程序升级失败！"}, {4, L"未成功复制更新文件，程序升级失败！"},
      {6, L"程序更新失败！"},                     {7, L"程序更新失败！"},
      {0, L"程序更新失败！"},
  };
  for (auto [status, headline] : cases) {
    // Calling the handler directly needs no worker, but it also goes through the removal of the
    // working folder, not just the texts.
    dialog.WindowProc(WM_UPDATE_FAILED, 0, status);
    EXPECT_EQ(dialog.mainText().GetWindowText(), headline) << status;
    EXPECT_EQ(dialog.button().GetWindowText(), L"确定");
  }
  EXPECT_EQ(dialog.statusText().GetWindowText(), L"");
}

TEST_F(InstallMsgDlgTest, PhaseMessagesSetTheStatusLine) {
  testsupport::TestApplication();
  auto run = MakeRun("true");
  CInstallMsgDlg dialog(*run);
  ASSERT_TRUE(dialog.Create());
  // Before the first message the controls show the texts of the dialog template.
  EXPECT_EQ(dialog.mainText().GetWindowText(), L"正在更新程序，请稍候！");
  EXPECT_EQ(dialog.statusText().GetWindowText(), L"正在连接服务器。。。");
  EXPECT_EQ(dialog.button().GetWindowText(), L"取消");
  const std::pair<unsigned, const wchar_t*> phases[] = {
      {WM_UPDATE_DOWNLOADING, L"正在下载压缩文件..."},
      {WM_UPDATE_UNPACKING, L"正在解压缩..."},
      {WM_UPDATE_COPYING, L"正在拷贝文件..."},
      {WM_UPDATE_REGISTERING, L"正在进行文件注册..."},
  };
  for (auto [message, text] : phases) {
    dialog.WindowProc(message, 0, 0);
    EXPECT_EQ(dialog.statusText().GetWindowText(), text);
  }
  // Each of the four phase messages has advanced the count, so 0 here proves the reset.
  dialog.WindowProc(WM_UPDATE_FILL, 0, 0);
  EXPECT_EQ(dialog.progressCount(), 0);
  dialog.WindowProc(1133, 0, 0);  // not ours: no effect
  EXPECT_EQ(dialog.progressCount(), 0);
}

TEST_F(InstallMsgDlgTest, TheWindowedRunAsksToCloseARunningClientAndEndsIt) {
  release_.AddFile("a.dll", "A");
  TempDir clientDir;
  int client = testsupport::StartNamedProcess(clientDir.path(), "lumora(x32).exe");
  auto run = MakeRun("true");
  RunAcceptingThePrompt(*run, [](CInstallMsgDlg& d) { EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新完成！"); });
  // waitpid with WNOHANG gives the process number only for a child that has ended; one still
  // running gives 0.
  EXPECT_EQ(waitpid(client, nullptr, WNOHANG), client);  // the client was ended
  EXPECT_EQ(Installed("a.dll"), "A");
}

// A client that refuses to end holds the run only for the loop's bound; then
// nothing is installed and the window reports a failure.
TEST_F(InstallMsgDlgTest, AClientThatCannotBeEndedFailsTheRunAndNothingIsInstalled) {
  release_.AddFile("a.dll", "A");
  TempDir clientDir;
  int client = testsupport::StartNamedProcess(clientDir.path(), "lumora(x32).exe");
  testsupport::UnkillableProcess unkillable(client);
  auto run = MakeRun("true");
  RunAcceptingThePrompt(*run, [](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新失败！");
    EXPECT_FALSE(d.updateSucceeded());
  });
  // Several failures share the general headline, so the status is what shows that the running
  // client was the cause.
  EXPECT_EQ(run->finalStatus(), UPDATE_ERR_CLIENT_RUNNING);
  EXPECT_EQ(waitpid(client, nullptr, WNOHANG), 0);  // still running
  testsupport::StopProcess(client);
  EXPECT_EQ(Installed("a.dll"), "<missing>");
  EXPECT_FALSE(fs::exists(setup_.Path("launched")));
}

// A click after the worker is done with the engine but before its final
// message is handled still cancels: the process ends, nothing hangs.
TEST(InstallMsgDlgDeathTest, AClickBeforeTheOutcomeIsShownEndsTheProcess) {
  // Queues a click on the button just ahead of the worker's final message
  // (an empty release list: nothing to do, the run succeeds).
  class ClickingFirst : public CInstallMsgDlg {
   public:
    using CInstallMsgDlg::CInstallMsgDlg;
    void Send(unsigned message, std::intptr_t lParam) override {
      if (message == WM_UPDATE_SUCCEEDED)
        QMetaObject::invokeMethod(
            qtbackend::WidgetOf(GetSafeHwnd()),
            [this] { QTest::mouseClick(qtbackend::WidgetOf(button().GetSafeHwnd()), Qt::LeftButton); },
            Qt::QueuedConnection);
      CInstallMsgDlg::Send(message, lParam);
    }
  };
  // The forked child ends without cleaning up; this process removes what both used.
  TempDir dir;
  testsupport::WriteFile(dir.Path("Update.ini"), "");
  fs::create_directories(runtest::SetupFolder().Path("setup/lumora"));
  EXPECT_EXIT(
      {
        alarm(30);  // a hang fails the test
        testsupport::TestApplication();
        CUpdateRun run(L"&&" + dir.WPath("Update.ini"), L"", dir.WPath("base"), L"true");
        run.SetTiming({0, 10, 300});
        ClickingFirst dialog(run);
        dialog.DoModal();
        run.JoinWorker();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
