/*
 * Creates the application on the first call and returns the same object afterwards, so only the
 * first call's `display` counts.
 */
#include "qt_test_app.h"

#include <cstdlib>

namespace testsupport {

QApplication& TestApplication(Display display) {
  static QApplication* app = [display] {
    if (display == Display::Offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "lmu_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testsupport
