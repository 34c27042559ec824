#include "controls/gui_application.h"

#include <windows.h>
#include <commctrl.h>

// The dialog manager needs nothing per process but the common controls.
struct GuiApplication::Platform {};

GuiApplication::GuiApplication(int&, char**) : platform_(std::make_unique<Platform>()) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

GuiApplication::~GuiApplication() = default;
