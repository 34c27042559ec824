// What a control test needs of the windowing platform before it draws on
// pictures: the Qt application on Linux; nothing for GDI on Windows.
#pragma once

#ifdef _WIN32
namespace testsupport {
inline void StartDrawing() {}
}  // namespace testsupport
#else
#include "qt_test_app.h"
namespace testsupport {
inline void StartDrawing() { TestApplication(); }
}  // namespace testsupport
#endif
