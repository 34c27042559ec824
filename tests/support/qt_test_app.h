// The one QApplication of a test program. Offscreen unless the test needs a
// real display (then DISPLAY must name one).
#pragma once

#include <QApplication>

namespace testsupport {

enum class Display { Offscreen, Real };

QApplication& TestApplication(Display display = Display::Offscreen);

}  // namespace testsupport
