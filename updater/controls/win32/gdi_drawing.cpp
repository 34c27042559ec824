/*
 * Draws boxes, pixels and text on a GDI context, measures text, offers a memory context on a
 * picture and loads bitmap resources. The drawing calls save the context and narrow its clip
 * first, and a guard restores it when they return. Pixels travel as top-down rows of 32-bit words.
 * Face lookups and the screen's resolution are cached for the life of the process.
 */
#include "controls/win32/gdi_drawing.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>

namespace win32backend {

namespace {

HDC Hdc(NativeHandle handle) { return static_cast<HDC>(handle); }

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero stops the enumeration, since one match settles the question.
  return 0;
}

// Answers are kept, misses included, so the system is asked once per name; a font installed after
// that goes unnoticed. The lock guards the shared map.
bool SystemHasFace(const std::wstring& face) {
  static std::mutex mutex;
  static std::map<std::wstring, bool> known;
  std::lock_guard lock(mutex);
  auto it = known.find(face);
  if (it != known.end()) return it->second;
  LOGFONTW query{};
  // DEFAULT_CHARSET finds the face in whatever character sets it supports.
  query.lfCharSet = DEFAULT_CHARSET;
  // The structure is zeroed, so copying at most 31 characters keeps the terminating null.
  wcsncpy(query.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return known[face] = found;
}

// Pixels per inch of the screen: the dialog manager scales the layout by it
// (the program is DPI aware), so the text must grow with it.
int ScreenDpi() {
  // Read on the first call and fixed from then on; 96 stands in when the query gives no positive
  // value.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int pixels = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixels > 0 ? pixels : 96;
  }();
  return dpi;
}

// The first face of the list the system has (else the first), at the size
// asked (pixels at 96 per inch), scaled to the screen.
class ScopedFont {
 public:
  explicit ScopedFont(const FontDescription& description) {
    LOGFONTW font{};
    // The stock GUI font supplies what the description leaves open, such as the height when
    // pixelSize is 0.
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (description.pixelSize > 0) {
      // A negative height asks for character height instead of cell height. For 12 pixels on a
      // screen of 144 per inch, MulDiv gives 18 and lfHeight becomes -18.
      font.lfHeight = -MulDiv(description.pixelSize, ScreenDpi(), 96);
      font.lfWidth = 0;
    }
    if (description.weight > 0) font.lfWeight = description.weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = description.antialiased ? DEFAULT_QUALITY : NONANTIALIASED_QUALITY;
    if (!description.faces.empty()) {
      auto face = std::find_if(description.faces.begin(), description.faces.end(), SystemHasFace);
      const std::wstring& name = face != description.faces.end() ? *face : description.faces.front();
      // wcsncpy adds no terminator when the name has 31 characters or more, so the old name is
      // cleared first.
      std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
      wcsncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    }
    font_ = CreateFontIndirectW(&font);
  }
  // A copy would delete the same font twice.
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  ~ScopedFont() {
    if (font_ != nullptr) DeleteObject(font_);
  }
  HFONT get() const { return font_; }

 private:
  HFONT font_;
};

// The context's state while one drawing call runs.
class SavedState {
 public:
  // The state is saved before the clip is set, so restoring it removes the clip too.
  // IntersectClipRect can only narrow the region already in force, so drawing never spreads beyond
  // it.
  SavedState(HDC dc, const Box* clip) : dc_(dc), level_(SaveDC(dc)) {
    if (clip != nullptr) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() { RestoreDC(dc_, level_); }

 private:
  HDC dc_;
  int level_;
};

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height marks the rows as top-down; with a positive one the picture would come out
  // upside down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  // Rows of 32-bit pixels need no padding, so width times height words hold the whole picture.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

void FillBoxes(NativeHandle dc, const std::vector<Box>& boxes, std::uint32_t color, const Box* clip) {
  SavedState state(Hdc(dc), clip);
  HBRUSH brush = CreateSolidBrush(color);
  for (const Box& b : boxes) {
    // FillRect leaves out the right and bottom edges, as Box does: {0, 0, 10, 5} fills 10 by 5
    // pixels.
    RECT r{b.left, b.top, b.right, b.bottom};
    FillRect(Hdc(dc), &r, brush);
  }
  DeleteObject(brush);
}

void CopyPixels(NativeHandle dc, int x, int y, const std::uint32_t* pixels, int width, int height,
                const Box* clip) {
  SavedState state(Hdc(dc), clip);
  BITMAPINFO info = TopDownInfo(width, height);
  // Source and target have the same size, so nothing is scaled.
  StretchDIBits(Hdc(dc), x, y, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

void DrawTextLine(NativeHandle dc, int x, int y, const std::wstring& text, const FontDescription& font,
                  std::uint32_t color, const Box* clip) {
  SavedState state(Hdc(dc), clip);
  ScopedFont face(font);
  SelectObject(Hdc(dc), face.get());
  SetTextColor(Hdc(dc), color);
  SetBkMode(Hdc(dc), TRANSPARENT);
  // Set explicitly because the context may carry another alignment; with TA_UPDATECP, TextOutW
  // would ignore x and y.
  SetTextAlign(Hdc(dc), TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(Hdc(dc), x, y, text.c_str(), static_cast<int>(text.size()));
}

void DrawTextBox(NativeHandle dc, const Box& box, const std::wstring& text, unsigned format,
                 const FontDescription& font, std::uint32_t color, const std::uint32_t* background,
                 const Box* clip) {
  SavedState state(Hdc(dc), clip);
  ScopedFont face(font);
  SelectObject(Hdc(dc), face.get());
  SetTextColor(Hdc(dc), color);
  // OPAQUE paints the background colour only behind the characters, not over the whole box.
  SetBkMode(Hdc(dc), background != nullptr ? OPAQUE : TRANSPARENT);
  if (background != nullptr) SetBkColor(Hdc(dc), *background);
  RECT r{box.left, box.top, box.right, box.bottom};
  // The controls never ask for '&' prefixes.
  UINT flags = DT_LEFT | DT_NOPREFIX | (format & (DT_WORDBREAK | DT_EXPANDTABS));
  // Without DT_NOCLIP the text is cut at the rectangle's edges, in addition to the clip.
  DrawTextW(Hdc(dc), text.c_str(), static_cast<int>(text.size()), &r, flags);
}

// Measures the text as a single line, since GetTextExtentPoint32W does not act on line breaks. A
// memory context is enough because nothing is drawn.
Box MeasureTextBox(const FontDescription& font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  ScopedFont face(font);
  HGDIOBJ previous = SelectObject(dc, face.get());
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return {0, 0, extent.cx, extent.cy};
}

// The members are set only once both the bitmap and the context exist. If either fails, dc_ stays
// null, which the destructor and CopyOut take as having no surface.
MemorySurface::MemorySurface(const std::uint32_t* pixels, int width, int height) : width_(width), height_(height) {
  BITMAPINFO info = TopDownInfo(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(bitmap);
    return;
  }
  bits_ = static_cast<std::uint32_t*>(bits);
  std::copy(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), bits_);
  bitmap_ = bitmap;
  dc_ = dc;
  previous_ = SelectObject(dc, bitmap);
}

MemorySurface::~MemorySurface() {
  if (dc_ == nullptr) return;
  // A bitmap cannot be deleted while it is selected in a context, so the previous one goes back
  // first.
  SelectObject(Hdc(dc_), static_cast<HGDIOBJ>(previous_));
  DeleteDC(Hdc(dc_));
  DeleteObject(static_cast<HGDIOBJ>(bitmap_));
}

void MemorySurface::CopyOut(std::uint32_t* pixels) const {
  if (dc_ == nullptr) return;
  // GDI may batch drawing calls; the flush completes them before the bits are read directly.
  GdiFlush();
  // GDI leaves the fourth byte 0; the picture keeps it at 0xFF.
  std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = bits_[i] | 0xFF000000u;
}

// Width and height stay 0 on failure, including when GetDIBits delivers fewer rows than the bitmap
// has.
std::vector<std::uint32_t> LoadBitmapResource(int id, int& width, int& height) {
  width = height = 0;
  auto bitmap = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return {};
  BITMAP shape{};
  GetObjectW(bitmap, sizeof shape, &shape);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(shape.bmWidth) * static_cast<std::size_t>(shape.bmHeight));
  BITMAPINFO info = TopDownInfo(shape.bmWidth, shape.bmHeight);
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(bitmap);
  if (rows != shape.bmHeight) return {};
  // The fourth byte carries no colour in this format, so it is set to opaque: 0x00EDEDED becomes
  // 0xFFEDEDED.
  for (std::uint32_t& p : pixels) p |= 0xFF000000u;
  width = shape.bmWidth;
  height = shape.bmHeight;
  return pixels;
}

void ShowNativeMessageBox(const std::wstring& text) {
  // The application's name: the program's file name without its extension.
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  name = name.substr(name.find_last_of(L"\\/") + 1);
  // Only the last extension goes: "tool.v2.exe" becomes "tool.v2".
  name = name.substr(0, name.rfind(L'.'));
  // If the calling thread has no active window, the handle is null and the box has no owner.
  MessageBoxW(GetActiveWindow(), text.c_str(), name.c_str(), MB_OK);
}

}  // namespace win32backend
