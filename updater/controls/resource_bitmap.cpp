/*
 * Decodes the bitmap data stored under a resource number into a picture.
 */
#include "controls/resource_bitmap.h"

#include "controls/bmp_decoder.h"
#include "resources/bitmap_data.h"

PixelImage LoadResourceBitmap(int id) { return DecodeBmp(BitmapData(id)); }
