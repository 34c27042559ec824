// The controls' window backend on Qt Widgets.
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

#include "controls/qt/button_widget.h"
#include "controls/qt/dialog_widget.h"
#include "controls/qt/qt_canvas.h"
#include "controls/qt/qt_conversions.h"
#include "controls/qt/qt_window.h"
#include "controls/qt/static_widget.h"
#include "controls/window_backend.h"

namespace backend {

using namespace qtbackend;

std::unique_ptr<PlatformWindow> MakeDialogWindow(WindowEvents& events, SIZE size, const FontDescription& font) {
  auto* widget = new DialogWidget(events);
  widget->setFont(ToQFont(font));
  widget->setFixedSize(size.cx, size.cy);
  return std::make_unique<QtWindow>(widget, events);
}

std::unique_ptr<PlatformWindow> MakeButtonWindow(PlatformWindow& parent, WindowEvents& events,
                                                 std::uint32_t style) {
  return std::make_unique<QtWindow>(new ButtonWidget(events, WidgetOf(&parent), style), events);
}

std::unique_ptr<PlatformWindow> MakeStaticWindow(PlatformWindow& parent, WindowEvents& events) {
  return std::make_unique<QtWindow>(new StaticWidget(events, WidgetOf(&parent)), events);
}

std::unique_ptr<Canvas> MakeImageCanvas(PixelImage& image) { return std::make_unique<QtCanvas>(image); }

SIZE MeasureText(const FontDescription& font, const std::wstring& text) {
  QFontMetrics metrics(ToQFont(font));
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void ShowMessageBox(const std::wstring& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQString(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace backend
