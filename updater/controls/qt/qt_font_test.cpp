/*
 * Checks that the font built from a dialog template's description keeps its pixel size and first
 * face, and has glyphs for two Chinese characters.
 */
#include "controls/qt/qt_conversions.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "controls/dialog_units.h"
#include "qt_test_app.h"
#include "resources/resource.h"

namespace {

TEST(QtFont, TemplateFontHasAFaceForChineseText) {
  // Qt's font classes need the application object first.
  testsupport::TestApplication();
  const DialogTemplate* message = FindDialogTemplate(IDD_MSG_DIALOG);
  ASSERT_NE(message, nullptr);
  QFont font = qtbackend::ToQFont(DialogFont(*message));
  EXPECT_EQ(font.pixelSize(), 12);
  EXPECT_EQ(font.families().front(), QString::fromStdWString(L"宋体"));
  QFontMetrics metrics(font);
  EXPECT_TRUE(metrics.inFontUcs4(U'确'));
  EXPECT_TRUE(metrics.inFontUcs4(U'定'));
}

}  // namespace
