// Base of pens, brushes, regions and bitmaps. Every object made is counted
// until it is deleted, so tests can see that painting releases what it makes.
#pragma once

class CGdiObject {
 public:
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject();

  // Objects made and not yet deleted, stock objects excepted.
  static int LiveCount();

 protected:
  enum class Kind { Made, Stock };
  explicit CGdiObject(Kind kind = Kind::Made);

 private:
  Kind kind_;
};
