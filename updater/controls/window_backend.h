// What a window backend provides (one of them is linked: controls/qt/ on
// Linux, controls/win32/ on Windows).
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
#include "resources/dialog_template.h"

namespace backend {

// The borderless top-level window of a dialog template, of the template's
// size, not yet shown.
std::unique_ptr<PlatformWindow> MakeDialogWindow(WindowEvents& events, const DialogTemplate& dialog,
                                                 const FontDescription& font);
// The push button of template control `id`; `style` tells whether it is the
// default button and takes the focus.
std::unique_ptr<PlatformWindow> MakeButtonWindow(PlatformWindow& parent, WindowEvents& events, int id,
                                                 std::uint32_t style);
std::unique_ptr<PlatformWindow> MakeStaticWindow(PlatformWindow& parent, WindowEvents& events, int id);

// Draws on `image`, which must stay the same size while the canvas lives; what
// was drawn is in the picture at the latest when the canvas is gone.
std::unique_ptr<Canvas> MakeImageCanvas(PixelImage& image);
// Advance width and line height.
SIZE MeasureText(const FontDescription& font, const std::wstring& text);

// Modal, with an OK button and the application's name as its title.
void ShowMessageBox(const std::wstring& text);

}  // namespace backend
