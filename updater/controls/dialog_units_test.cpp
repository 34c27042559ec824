/*
 * Checks the unit conversion from its arithmetic up to real templates: first MulDiv on chosen
 * numbers, then the rectangles and the font that result for dialogs found by their resource
 * number.
 */
#include "controls/dialog_units.h"

#include <gtest/gtest.h>

#include <climits>

#include "resources/resource.h"

namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  // The last two rows share the product INT_MAX * 2, which needs 64 bits; only the division by 2
  // brings it back into range.
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {212, 6, 4, 318}, {85, 13, 8, 138}, {175, 6, 4, 263},  // 262.5
      {7, 6, 4, 11},    {-7, 6, 4, -11},  {7, -6, 4, -11},  {10, 1, 3, 3},
      {5, 1, 0, -1},    {INT_MAX, 2, 1, -1},  // does not fit
      {INT_MAX, 2, 2, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(DialogUnits, TemplatesMapToTheirPixelSizes) {
  const DialogTemplate* message = FindDialogTemplate(IDD_MSG_DIALOG);
  ASSERT_NE(message, nullptr);
  // The height tells the rounding rule: 65 and 14 units at 13 / 8 give 106 + 23 = 129, while
  // rounding the lower edge, 79 units, would give 128.
  EXPECT_EQ(MapDialogRect(message->baseUnits, 0, 0, message->cx, message->cy), (RECT{0, 0, 318, 138}));
  // "确定": each coordinate and size is rounded on its own.
  EXPECT_EQ(MapDialogRect(message->baseUnits, 40, 65, 50, 14), (RECT{60, 106, 135, 129}));

  const DialogTemplate* install = FindDialogTemplate(IDD_INSTALL_DIALOG);
  ASSERT_NE(install, nullptr);
  RECT progress = MapDialogRect(install->baseUnits, 16, 28, 175, 7);
  EXPECT_EQ(progress.Width(), 263);
  EXPECT_EQ(progress.Height(), 11);
  // CDialog::Create relies on this null to report a missing template.
  EXPECT_EQ(FindDialogTemplate(149), nullptr);
}

TEST(DialogUnits, TemplateFontIsSongTiAtNinetySixPixelsPerInch) {
  const DialogTemplate* message = FindDialogTemplate(IDD_MSG_DIALOG);
  ASSERT_NE(message, nullptr);
  FontDescription font = DialogFont(*message);
  EXPECT_EQ(font.pixelSize, 12);  // 9 points at 96 pixels per inch
  EXPECT_EQ(font.weight, 400);
  ASSERT_FALSE(font.faces.empty());
  EXPECT_EQ(font.faces.front(), L"宋体");
}

}  // namespace
