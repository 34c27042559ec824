// A font as the controls ask for it; the window backend finds the face.
#pragma once

#include <string>
#include <vector>

struct FontDescription {
  // The first face the system has is used; none given, the platform's default.
  std::vector<std::wstring> faces;
  // 0: the platform's default size and weight.
  int pixelSize = 0;
  int weight = 0;
  bool antialiased = true;
};
