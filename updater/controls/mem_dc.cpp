/*
 * Redirects drawing to a bitmap of the area's size; the destructor copies it out.
 */
#include "controls/mem_dc.h"

namespace quillon {

CMemDC::CMemDC(CDC* target, const RECT& area) : bitmap_(new CBitmap), target_(target), area_(area) {
  CreateCompatibleDC(target);
  bitmap_->CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top);
  oldBitmap_ = SelectObject(bitmap_);
}

CMemDC::~CMemDC() {
  target_->BitBlt(area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, this, area_.left,
                  area_.top, SRCCOPY);
  // The bitmap leaves the context before it is deleted.
  SelectObject(oldBitmap_);
  delete bitmap_;
}

}  // namespace quillon
