// The controls' window backend on the Win32 dialog manager and GDI: dialogs
// come from the program's dialog resources, their controls from the dialog
// manager, and every control the objects draw is painted through a canvas.
#include "controls/win32/box_conversion.h"
#include "controls/win32/gdi_drawing.h"
#include "controls/win32/image_canvas.h"
#include "controls/win32/win32_window.h"
#include "controls/window_backend.h"

namespace backend {

using namespace win32backend;

namespace {

std::unique_ptr<PlatformWindow> ControlOf(PlatformWindow& parent, WindowEvents& events, int id) {
  auto* dialog = dynamic_cast<Win32Window*>(&parent);
  const NativeWindow* native = dialog != nullptr ? dialog->native() : nullptr;
  return std::make_unique<Win32Window>(native != nullptr ? NativeWindow::Control(*native, id, events) : nullptr);
}

}  // namespace

// The dialog manager sizes the window from the resource with the font the
// system finds; the font description is for the objects' own text.
std::unique_ptr<PlatformWindow> MakeDialogWindow(WindowEvents& events, const DialogTemplate& dialog,
                                                 const FontDescription&) {
  return std::make_unique<Win32Window>(NativeWindow::Dialog(dialog.id, events));
}

// The template's style is in the resource already.
std::unique_ptr<PlatformWindow> MakeButtonWindow(PlatformWindow& parent, WindowEvents& events, int id,
                                                 std::uint32_t) {
  return ControlOf(parent, events, id);
}

std::unique_ptr<PlatformWindow> MakeStaticWindow(PlatformWindow& parent, WindowEvents& events, int id) {
  return ControlOf(parent, events, id);
}

std::unique_ptr<Canvas> MakeImageCanvas(PixelImage& image) { return std::make_unique<ImageCanvas>(image); }

SIZE MeasureText(const FontDescription& font, const std::wstring& text) {
  Box extent = MeasureTextBox(font, text);
  return {extent.right, extent.bottom};
}

void ShowMessageBox(const std::wstring& text) { ShowNativeMessageBox(text); }

}  // namespace backend
