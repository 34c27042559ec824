/*
 * Keeps one atomic count of live objects, raised and lowered by constructor and destructor.
 */
#include "controls/gdi_object.h"

#include <atomic>

namespace {
std::atomic<int> liveObjects{0};
}

CGdiObject::CGdiObject(Kind kind) : kind_(kind) {
  if (kind_ == Kind::Made) ++liveObjects;
}

CGdiObject::~CGdiObject() {
  if (kind_ == Kind::Made) --liveObjects;
}

int CGdiObject::LiveCount() { return liveObjects; }
