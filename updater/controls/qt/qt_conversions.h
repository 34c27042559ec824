// Between the controls' value types and Qt's.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <string>

#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "controls/pixel_image.h"

namespace qtbackend {

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

inline QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

QFont ToQFont(const FontDescription& description);

// Views of the picture's pixels, no copy: the first one paints into them.
QImage ImageOn(PixelImage& picture);
QImage ImageOf(const PixelImage& picture);

}  // namespace qtbackend
