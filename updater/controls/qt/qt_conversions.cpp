#include "controls/qt/qt_conversions.h"

#include <QStringList>

namespace qtbackend {

QFont ToQFont(const FontSpec& spec) {
  QFont font;
  if (!spec.faces.empty()) {
    QStringList families;
    for (const std::wstring& face : spec.faces) families << ToQString(face);
    font.setFamilies(families);
  }
  if (spec.pixelSize > 0) font.setPixelSize(spec.pixelSize);
  if (spec.weight > 0) font.setWeight(static_cast<QFont::Weight>(spec.weight));
  if (!spec.antialiased) font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QImage ImageOn(PixelImage& picture) {
  return QImage(reinterpret_cast<uchar*>(picture.Bits()), picture.width(), picture.height(),
                static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
}

QImage ImageOf(const PixelImage& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.Bits()), picture.width(), picture.height(),
                static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
}

}  // namespace qtbackend
