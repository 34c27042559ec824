/*
 * Implements the drawing calls with QPainter. Each call opens its own painter through Begin, which
 * applies the clip, and the painter closes when the call ends. Colours, fonts and clips therefore
 * do not carry over: a call has to bring what it needs.
 */
#include "controls/qt/qt_canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/qt/qt_conversions.h"

namespace qtbackend {

QtCanvas::QtCanvas(PixelImage& picture) : picture_(ImageOn(picture)), device_(&picture_) {}

void QtCanvas::Begin(QPainter& painter, const std::optional<RECT>& clip) {
  painter.begin(device_);
  // Shapes keep hard edges, so no blended pixels appear along them.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (clip) painter.setClipRect(ToQRect(*clip));
}

void QtCanvas::Fill(const std::vector<RECT>& rects, COLORREF color, const std::optional<RECT>& clip) {
  QPainter painter;
  Begin(painter, clip);
  for (const RECT& r : rects) painter.fillRect(ToQRect(r), ToQColor(color));
}

void QtCanvas::Copy(POINT at, const PixelImage& image, const RECT& part, const std::optional<RECT>& clip) {
  QPainter painter;
  Begin(painter, clip);
  // Drawn at the size of `part`, without scaling.
  painter.drawImage(QPoint(at.x, at.y), ImageOf(image), ToQRect(part));
}

void QtCanvas::TextLine(POINT at, const std::wstring& text, const TextPaint& paint,
                        const std::optional<RECT>& clip) {
  QFont font = ToQFont(paint.font);
  QPainter painter;
  Begin(painter, clip);
  painter.setFont(font);
  painter.setPen(ToQColor(paint.color));
  // Qt places text by its baseline while `at` is the top left: with a top of 3 and an ascent of 11
  // the baseline is 14.
  painter.drawText(QPoint(at.x, at.y + QFontMetrics(font).ascent()), ToQString(text));
}

void QtCanvas::TextBox(const RECT& box, const std::wstring& text, unsigned format, const TextPaint& paint,
                       const std::optional<RECT>& clip) {
  QPainter painter;
  Begin(painter, clip);
  // Text stays inside both the box and the caller's clip; with no clip the box alone counts.
  painter.setClipRect(ToQRect(box), clip ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.setFont(ToQFont(paint.font));
  painter.setPen(ToQColor(paint.color));
  // Without a background colour the painter stays in its default transparent mode, and what lies
  // beneath shows between the glyphs.
  if (paint.background) {
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ToQColor(*paint.background));
  }
  int flags = Qt::AlignLeft | Qt::AlignTop;
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  painter.drawText(ToQRect(box), flags, ToQString(text));
}

}  // namespace qtbackend
