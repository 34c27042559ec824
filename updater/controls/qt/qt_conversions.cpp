/*
 * Builds Qt fonts from font descriptions and wraps a picture's pixel buffer in a QImage without
 * copying, so the picture must outlive the image.
 */
#include "controls/qt/qt_conversions.h"

#include <QStringList>

namespace qtbackend {

QFont ToQFont(const FontDescription& description) {
  QFont font;
  if (!description.faces.empty()) {
    QStringList families;
    for (const std::wstring& face : description.faces) families << ToQString(face);
    font.setFamilies(families);
  }
  // Zero or negative sizes and weights leave Qt's default in place.
  if (description.pixelSize > 0) font.setPixelSize(description.pixelSize);
  if (description.weight > 0) font.setWeight(static_cast<QFont::Weight>(description.weight));
  if (!description.antialiased) font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QImage ImageOn(PixelImage& picture) {
  return QImage(reinterpret_cast<uchar*>(picture.Bits()), picture.width(), picture.height(),
                static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
}

// The const buffer makes the image read-only: writing through the QImage first detaches it to a
// copy of its own.
QImage ImageOf(const PixelImage& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.Bits()), picture.width(), picture.height(),
                static_cast<qsizetype>(picture.width()) * 4, QImage::Format_RGB32);
}

}  // namespace qtbackend
