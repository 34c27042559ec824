// Screenshots of the window tests on Windows, in the controls' types.
#pragma once

#include <string>

#include "controls/pixel_image.h"
#include "controls/win32/box_conversion.h"
#include "controls/win32/test_native.h"

namespace win32test {

inline PixelImage GrabScreen(const RECT& area) {
  PixelImage image(area.Width(), area.Height());
  std::vector<std::uint32_t> pixels = GrabScreenPixels(win32backend::ToBox(area));
  if (!image.IsNull() && pixels.size() == static_cast<std::size_t>(image.width()) * image.height())
    std::copy(pixels.begin(), pixels.end(), image.Bits());
  return image;
}

inline RECT ScreenRect(NativeHandle window) { return win32backend::ToRect(ScreenBox(window)); }
inline RECT ChildRect(NativeHandle child) { return win32backend::ToRect(ChildBox(child)); }

// Saves the picture as a PNG file in the artifacts folder (LMU_ARTIFACTS_DIR); false on failure.
bool SaveArtifact(const PixelImage& image, const std::string& name);

}  // namespace win32test
