// The controls' window backend on Qt Widgets.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

#include "controls/dialog_units.h"
#include "controls/qt/button_widget.h"
#include "controls/qt/dialog_widget.h"
#include "controls/qt/qt_canvas.h"
#include "controls/qt/qt_conversions.h"
#include "controls/qt/qt_window.h"
#include "controls/qt/static_widget.h"
#include "controls/window_backend.h"

namespace backend {

using namespace qtbackend;

std::unique_ptr<PlatformWindow> MakeDialogWindow(WindowEvents& events, const DialogTemplate& dialog,
                                                 const FontDescription& font) {
  // The dialog has no Qt parent to delete it, so its end rests with the PlatformWindow returned
  // here.
  auto* widget = new DialogWidget(events);
  widget->setFont(ToQFont(font));
  // The template's size is in dialog units; mapped from an origin of 0,0, right and bottom are the
  // width and height in pixels.
  RECT size = MapDialogRect(dialog.baseUnits, 0, 0, dialog.cx, dialog.cy);
  widget->setFixedSize(size.right, size.bottom);
  return std::make_unique<QtWindow>(widget, events, dialog.baseUnits);
}

// Qt makes the controls itself, so the template's id is not needed.
std::unique_ptr<PlatformWindow> MakeButtonWindow(PlatformWindow& parent, WindowEvents& events, int,
                                                 std::uint32_t style) {
  // As a child of the parent's widget the button ends with it, so the QtWindow may outlive its
  // widget.
  return std::make_unique<QtWindow>(new ButtonWidget(events, WidgetOf(&parent), style), events);
}

std::unique_ptr<PlatformWindow> MakeStaticWindow(PlatformWindow& parent, WindowEvents& events, int) {
  return std::make_unique<QtWindow>(new StaticWidget(events, WidgetOf(&parent)), events);
}

// The canvas draws into `image`, which must outlive it.
std::unique_ptr<Canvas> MakeImageCanvas(PixelImage& image) { return std::make_unique<QtCanvas>(image); }

// The width is the advance to where a next character would start, which can differ from the inked
// width. The height is the font's line height whatever the text, so an empty text is 0 wide but
// not 0 high.
SIZE MeasureText(const FontDescription& font, const std::wstring& text) {
  QFontMetrics metrics(ToQFont(font));
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void ShowMessageBox(const std::wstring& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQString(text), QMessageBox::Ok);
  // Blocks until the user closes the box, but runs an event loop meanwhile, so other events are
  // still handled.
  box.exec();
}

}  // namespace backend
