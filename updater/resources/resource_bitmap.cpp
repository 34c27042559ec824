/*
 * Loads a bitmap from the Qt resources: number 145 reads ":/bitmaps/145.bmp".
 */
#include "resources/resource_bitmap.h"

#include <QString>

QImage LoadResourceBitmap(int id) {
  return QImage(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
}
