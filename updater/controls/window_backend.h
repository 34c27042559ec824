// What a window backend provides (one of them is linked: controls/qt/ today).
// Everything else of the controls is shared and never sees the platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/canvas.h"
#include "controls/font_description.h"
#include "controls/gdi_types.h"
#include "controls/pixel_image.h"
#include "controls/platform_window.h"
#include "controls/window_events.h"

namespace backend {

// A borderless top-level dialog window of a fixed client size, not yet shown.
std::unique_ptr<PlatformWindow> MakeDialogWindow(WindowEvents& events, SIZE size, const FontDescription& font);
// A push button; `style` tells whether it is the default button and takes the focus.
std::unique_ptr<PlatformWindow> MakeButtonWindow(PlatformWindow& parent, WindowEvents& events,
                                                 std::uint32_t style);
std::unique_ptr<PlatformWindow> MakeStaticWindow(PlatformWindow& parent, WindowEvents& events);

// Draws on `image`, which must stay the same size while the canvas lives; what
// was drawn is in the picture at the latest when the canvas is gone.
std::unique_ptr<Canvas> MakeImageCanvas(PixelImage& image);
// Advance width and line height.
SIZE MeasureText(const FontDescription& font, const std::wstring& text);

// Modal, with an OK button and the application's name as its title.
void ShowMessageBox(const std::wstring& text);

}  // namespace backend
