// The prompt in a real X window (a private Xvfb), saved as a screenshot for people to look at.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <sys/prctl.h>

#include <csignal>

#include "controls/msg_dlg.h"
#include "controls/qt/test_grab.h"
#include "controls/test_pixels.h"
#include "qt_test_app.h"
#include "resources/resource.h"

namespace {

using testpixels::At;

// Starts Xvfb on a display number it picks itself (-displayfd: no race with
// servers others start meanwhile) and stops it at the end; it ends with this
// process too, should the test be killed.
class PrivateXServer {
 public:
  PrivateXServer() {
    server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000)) return;
    QByteArray number;
    while (!number.endsWith('\n') && server_.waitForReadyRead(20000)) number += server_.readAllStandardOutput();
    number = number.trimmed();
    if (!number.isEmpty()) display_ = ":" + number.toStdString();
  }
  ~PrivateXServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
  }
  const std::string& display() const { return display_; }

 private:
  QProcess server_;
  std::string display_;
};

TEST(CMsgDlgOnScreen, PromptShowsChineseTextFramesAndSkin) {
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "no Xvfb";
  // Qt reads the display and the platform choice when the application object is made, so both are
  // set first.
  setenv("DISPLAY", server.display().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  testsupport::TestApplication(testsupport::Display::Real);

  CMsgDlg dialog;
  dialog.SetMessage(L"提示", L"升级服务将关闭下列程序：\n\n  \"Lumora lumora(x32).exe\"", 1);
  QImage shot;
  QRect placed;
  // DoModal blocks, so the work is queued beforehand and runs inside its loop. The picture has to
  // be taken here because the window is gone once DoModal returns.
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) return;
    QTest::qWait(300);  // let the X server finish drawing
    placed = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    shot = window->screen()->grabWindow(0).toImage();
    // (97, 117) is the middle of the OK button; the click itself uses the button's own
    // coordinates.
    QWidget* ok = window->childAt(QPoint(97, 117));
    if (ok != nullptr) QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(10, 10));
  });
  // If the step above returns early, nothing clicks OK; this ends the loop with -2, and the result
  // check fails instead of hanging.
  QTimer::singleShot(20000, [] {
    if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget())) window->done(-2);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);

  ASSERT_FALSE(shot.isNull());
  const char* binary = std::getenv("LMU_BINARY_DIR");
  QDir artifacts(QString(binary ? binary : ".") + "/artifacts");
  ASSERT_TRUE(artifacts.mkpath("."));
  EXPECT_TRUE(shot.save(artifacts.filePath("msgdlg.png")));

  ASSERT_EQ(placed.size(), QSize(318, 138));
  // The shot covers the whole screen, so each window pixel is offset by the window's position.
  int left = placed.x(), top = placed.y();
  PixelImage screen = testpixels::FromQImage(shot);
  EXPECT_EQ(At(screen, left, top), kSkinFrame);
  EXPECT_EQ(At(screen, left + 317, top + 137), kSkinFrame);
  EXPECT_EQ(At(screen, left + 5, top + 60), kSkinFrame);
  EXPECT_EQ(At(screen, left + 2, top + 2), kSkinBackground);
  // Top row of the "确定" skin, its middle part, and a white row under it.
  EXPECT_EQ(At(screen, left + 97, top + 106), RGB(182, 182, 182));
  EXPECT_EQ(At(screen, left + 97, top + 107), RGB(255, 255, 255));
}

}  // namespace
