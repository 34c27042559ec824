#include "shell/install_msg_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "controls/qt/qt_window.h"
#include "qt_test_app.h"
#include "resources/resource.h"
#include "test_http_server.h"
#include "test_release.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

// The setup path is read once per process, so the tests share one
// installation, emptied before each test.
const TempDir& SetupFolder() {
  static TempDir* setup = [] {
    auto* dir = new TempDir();
    fs::create_directories(dir->Path("config/QUILLON"));
    WriteFile(dir->Path("config/QUILLON/WORKDESK.conf"), "setup_path=" + dir->Path("setup") + "\n");
    setenv("XDG_CONFIG_HOME", dir->Path("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir->Path("no-machine-config").c_str(), 1);
    return dir;
  }();
  return *setup;
}

// A served release, the installation and the documents folder of a run.
class InstallMsgDlgTest : public ::testing::Test {
 protected:
  InstallMsgDlgTest() : setup_(SetupFolder()) {
    fs::remove_all(setup_.Path("setup"));
    fs::remove(setup_.Path("launched"));
    for (const char* folder : {"www", "docs"}) fs::create_directories(dir_.Path(folder));
    fs::create_directories(setup_.Path("setup/lumora"));
    // The launcher records that it ran, and where.
    WriteFile(setup_.Path("setup/lumora/lumora.exe"), "#!/bin/sh\npwd > '" + setup_.Path("launched") + "'\n");
    chmod(setup_.Path("setup/lumora/lumora.exe").c_str(), 0755);
  }

  void Prepare(CInstallMsgDlg& dialog, const std::string& mode, const std::string& source = "") {
    release_.Publish();
    dialog.SetTiming({0, 10, 30});
    dialog.SetArguments(testsupport::W(source.empty() ? server_.Url("/files") : source), L"second",
                        dir_.WPath("docs/quillon directory"), testsupport::W(mode));
  }

  std::string Installed(const std::string& path) {
    return ReadFile(setup_.Path("setup/lumora/" + path)).value_or("<missing>");
  }
  fs::path WorkFolder() { return dir_.Path("docs/quillon directory/lumora"); }

  // Shows the dialog modally; `whenDone` runs once the run has reported its
  // outcome and must end the loop (a watchdog ends it otherwise).
  void RunWindowed(CInstallMsgDlg& dialog, std::function<void(CInstallMsgDlg&)> whenDone) {
    testsupport::TestApplication();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (dialog.button().GetWindowText() == L"确定") {
        poll.stop();
        whenDone(dialog);
      }
    });
    poll.start(20);
    QTimer::singleShot(60000, [&] { dialog.EndDialog(-2); });
    dialog.DoModal();
    dialog.JoinWorker();
  }

  void WaitForFile(const std::string& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const TempDir& setup_;
  TempDir dir_;
  ScopedEnv documents_{"XDG_DOCUMENTS_DIR", dir_.Path("docs")};
  testsupport::TestHttpServer server_{testsupport::TestHttpServer::Options{dir_.Path("www")}};
  testsupport::TestRelease release_{dir_.Path("www")};
};

TEST_F(InstallMsgDlgTest, SilentModeRunsWithoutAWindowAndWaits) {
  release_.AddFile("a.dll", "A");
  release_.AddFile("skin/b.dll", "B");
  CInstallMsgDlg dialog;
  Prepare(dialog, "false");
  dialog.StartUpdate();
  EXPECT_EQ(dialog.finalStatus(), UPDATE_OK);
  EXPECT_EQ(dialog.installFolder(), setup_.WPath("setup/lumora"));
  EXPECT_EQ(Installed("a.dll"), "A");
  EXPECT_EQ(Installed("skin/b.dll"), "B");
  EXPECT_EQ(dialog.progress().range, 6);
  EXPECT_EQ(dialog.progressCount(), 0);  // no window, no message
  EXPECT_EQ(dialog.mainText().GetSafeHwnd(), nullptr);
}

TEST_F(InstallMsgDlgTest, SilentModeReportsAnUnreachableServer) {
  CInstallMsgDlg dialog;
  Prepare(dialog, "false", "http://127.0.0.1:1/up");
  dialog.StartUpdate();
  EXPECT_EQ(dialog.finalStatus(), UPDATE_ERR_MANIFEST);
  EXPECT_EQ(dialog.progress().range, 100);
}

TEST(InstallMsgDlgDeathTest, WithoutASetupPathTheInstallationIsLumoraAtTheRoot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the setup path anew
  TempDir empty;
  EXPECT_EXIT(
      {
        setenv("XDG_CONFIG_HOME", empty.path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", empty.path().c_str(), 1);
        CInstallMsgDlg dialog;
        dialog.SetTiming({0, 0, 0});
        dialog.SetArguments(L"http://127.0.0.1:1/up", L"", empty.WPath("base"), L"false");
        dialog.StartUpdate();
        std::_Exit(dialog.installFolder() == L"/lumora" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(InstallMsgDlgTest, ASuccessfulWindowedRunFillsTheBarAndItsButtonStartsTheClient) {
  release_.AddFile("a.dll", "A");
  release_.AddFile("b.dll", "B");
  CInstallMsgDlg dialog;
  Prepare(dialog, "true");
  RunWindowed(dialog, [&](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新完成！");
    EXPECT_EQ(d.statusText().GetWindowText(), L"");
    EXPECT_TRUE(d.updateSucceeded());
    EXPECT_EQ(d.progress().range, 6);
    EXPECT_EQ(d.progress().position, 6);
    EXPECT_EQ(d.progressCount(), 10);  // 3N + 4 advances
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
  WaitForFile(setup_.Path("launched"));
  EXPECT_EQ(ReadFile(setup_.Path("launched")), setup_.Path("setup/lumora") + "\n");
  EXPECT_EQ(Installed("b.dll"), "B");
  EXPECT_FALSE(fs::exists(WorkFolder()));  // the teardown removed the empty working folder
}

TEST_F(InstallMsgDlgTest, NothingToUpdateCountsFifteenPerPhase) {
  release_.AddFile("a.dll", "same");
  WriteFile(setup_.Path("setup/lumora/a.dll"), "same");
  CInstallMsgDlg dialog;
  Prepare(dialog, "true");
  RunWindowed(dialog, [](CInstallMsgDlg& d) {
    EXPECT_EQ(d.progressCount(), 60);
    EXPECT_EQ(d.progress().position, 100);
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
}

TEST_F(InstallMsgDlgTest, AFailedDownloadRemovesTheWorkingFolderAndDoesNotStartTheClient) {
  release_.AddFile("a.dll", "A");
  fs::remove(dir_.Path("www/a.dll.acm"));
  CInstallMsgDlg dialog;
  Prepare(dialog, "true");
  RunWindowed(dialog, [&](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"未成功下载更新文件，程序升级失败！");
    EXPECT_FALSE(fs::exists(WorkFolder()));
    EXPECT_FALSE(d.updateSucceeded());
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(setup_.Path("launched")));
}

TEST_F(InstallMsgDlgTest, FailureHeadlinesFollowTheStatus) {
  testsupport::TestApplication();
  CInstallMsgDlg dialog;
  ASSERT_TRUE(dialog.Create());
  const std::pair<std::intptr_t, const wchar_t*> cases[] = {
      {1, L"未找到更新配置文件，程序升级失败！"}, {2, L"未成功下载更新文件，程序升级失败！"},
      {3, L"未成功解压更新文件，程序升级失败！"}, {4, L"未成功复制更新文件，程序升级失败！"},
      {7, L"程序更新失败！"},                     {0, L"程序更新失败！"},
  };
  for (auto [status, headline] : cases) {
    dialog.WindowProc(WM_UPDATE_FAILED, 0, status);
    EXPECT_EQ(dialog.mainText().GetWindowText(), headline) << status;
    EXPECT_EQ(dialog.button().GetWindowText(), L"确定");
  }
  EXPECT_EQ(dialog.statusText().GetWindowText(), L"");
}

TEST_F(InstallMsgDlgTest, PhaseMessagesSetTheStatusLine) {
  testsupport::TestApplication();
  CInstallMsgDlg dialog;
  ASSERT_TRUE(dialog.Create());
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
  dialog.WindowProc(WM_UPDATE_FILL, 0, 0);
  EXPECT_EQ(dialog.progressCount(), 0);
  dialog.WindowProc(1133, 0, 0);  // not ours: no effect
  EXPECT_EQ(dialog.progressCount(), 0);
}

TEST_F(InstallMsgDlgTest, TheWindowedRunAsksToCloseARunningClientAndEndsIt) {
  release_.AddFile("a.dll", "A");
  TempDir clientDir;
  int client = testsupport::StartNamedProcess(clientDir.path(), "lumora(x32).exe");
  CInstallMsgDlg dialog;
  Prepare(dialog, "true");
  std::wstring promptText;
  // The prompt is a second modal window over the progress window: accept it.
  QTimer accept;
  QObject::connect(&accept, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != qtbackend::WidgetOf(dialog.GetSafeHwnd())) {
      accept.stop();
      QWidget* ok = modal->childAt(QPoint(97, 117));
      ASSERT_NE(ok, nullptr);
      QTest::mouseClick(ok, Qt::LeftButton);
    }
  });
  testsupport::TestApplication();
  accept.start(20);
  RunWindowed(dialog, [&](CInstallMsgDlg& d) {
    EXPECT_EQ(d.mainText().GetWindowText(), L"程序更新完成！");
    QTest::mouseClick(qtbackend::WidgetOf(d.button().GetSafeHwnd()), Qt::LeftButton);
  });
  EXPECT_FALSE(accept.isActive());  // the prompt was shown
  EXPECT_EQ(waitpid(client, nullptr, WNOHANG), client);  // the client was ended
  EXPECT_EQ(Installed("a.dll"), "A");
}

}  // namespace
