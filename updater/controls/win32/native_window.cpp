/*
 * Ties windows of the dialog manager to C++ objects: a dialog's messages arrive in a dialog
 * procedure, a control's in a window subclass, and both turn them into calls on the WindowEvents
 * of the object concerned. The dialog's object pointer is kept in the window itself and a
 * control's in a window property, so the parent can find the right object when it gets WM_DRAWITEM
 * or WM_COMMAND for a child. A dialog must exist before its controls can be bound. hwnd_ is set on
 * binding and cleared at WM_NCDESTROY, and the methods test it, so they do nothing harmful on a
 * window that is gone. RunModal pumps messages until EndModal sets the flag they share.
 */
#include "controls/win32/native_window.h"

#include <windows.h>
#include <commctrl.h>

namespace win32backend {

namespace {

// A subclass is identified by procedure and id together, so binding and Release must pass the same
// pair.
constexpr UINT_PTR kSubclassId = 1;
// Where a control keeps the object it reports to, for its parent's messages.
constexpr wchar_t kControlProperty[] = L"LMUpdate.control";
// DM_GETDEFID, DM_SETDEFID and DM_REPOSITION belong to the dialog manager.
constexpr UINT kFirstOwnMessage = WM_USER + 3;
// The item states passed on to painting; other bits are masked off, so ODS_FOCUS | ODS_NOFOCUSRECT
// arrives as ODS_FOCUS alone.
constexpr UINT kItemStates = ODS_SELECTED | ODS_DISABLED | ODS_FOCUS;

HWND Hwnd(NativeHandle handle) { return static_cast<HWND>(handle); }

}  // namespace

struct NativeWindowProcedures {
  static NativeWindow* OfDialog(HWND hwnd) {
    // Null before WM_INITDIALOG has stored the pointer and again after WM_NCDESTROY.
    return reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }

  static NativeWindow* OfControl(HWND hwnd) {
    return hwnd != nullptr ? static_cast<NativeWindow*>(GetPropW(hwnd, kControlProperty)) : nullptr;
  }

  static INT_PTR Handled(HWND hwnd, LRESULT result) {
    // A dialog procedure's return value only says whether the message was handled; the message's
    // own result has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
  }

  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages such as WM_SETFONT come before this one, find no object below and get the default
    // handling. TRUE lets the dialog manager set the initial focus.
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<NativeWindow*>(lParam);
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      self->hwnd_ = hwnd;
      return TRUE;
    }
    NativeWindow* self = OfDialog(hwnd);
    if (self == nullptr) return FALSE;
    WindowEvents& events = self->events_;
    switch (message) {
      case WM_ERASEBKGND:
        return Handled(hwnd, 1);  // WM_PAINT covers every pixel
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        PaintOnDc(events, dc, 0);
        EndPaint(hwnd, &paint);
        return Handled(hwnd, 0);
      }
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The system sends WM_DRAWITEM to the parent, but the picture belongs to the button's own
        // object, found through the property.
        NativeWindow* control = OfControl(item->hwndItem);
        if (control == nullptr) return FALSE;
        PaintOnDc(control->events_, item->hDC, item->itemState & kItemStates);
        return Handled(hwnd, TRUE);
      }
      case WM_COMMAND:
        Command(hwnd, events, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return Handled(hwnd, 0);
      case WM_CLOSE:
        events.CancelRequested();
        return Handled(hwnd, 0);
      case WM_SHOWWINDOW:
        // lParam 0: ShowWindow by the program, not a parent or the window manager.
        if (wParam && lParam == 0) events.ShowRequested();
        return FALSE;
      case WM_NCDESTROY:
        // The last message of the window: clearing hwnd_ keeps the destructor from destroying it a
        // second time.
        self->hwnd_ = nullptr;
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        return FALSE;
      default:
        // From WM_USER + 3 up to, but not including, WM_APP; the three dialog manager messages
        // below that must keep their default handling.
        if (message >= kFirstOwnMessage && message < WM_APP) {
          events.MessageArrived(message, static_cast<std::intptr_t>(wParam), static_cast<std::intptr_t>(lParam));
          return Handled(hwnd, 0);
        }
        return FALSE;
    }
  }

  // A click, or the dialog manager's Enter and Esc: Esc comes as IDCANCEL from
  // the control of that id when there is one, Enter as the default button's id.
  static void Command(HWND hwnd, WindowEvents& events, int id, int code, HWND from) {
    if (from == nullptr) {
      // With no control behind the command, Esc is reported as a cancel and ends here, while Enter
      // goes on as a click on the IDOK control if the dialog has one.
      if (id == IDCANCEL) events.CancelRequested();
      if (id == IDOK) from = GetDlgItem(hwnd, IDOK);
      if (from == nullptr) return;
      code = BN_CLICKED;
    }
    // Other notifications, such as a button gaining focus, are dropped.
    if (code != BN_CLICKED) return;
    if (NativeWindow* control = OfControl(from)) control->events_.Clicked();
  }

  // Undoes both bindings made by Control, so that neither the parent nor the subclass can reach
  // the object any more. Runs from the destructor or from WM_NCDESTROY, whichever comes first.
  static void Release(HWND control) {
    RemovePropW(control, kControlProperty);
    RemoveWindowSubclass(control, ControlProc, kSubclassId);
  }

  static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* self = reinterpret_cast<NativeWindow*>(data);
    switch (message) {
      case WM_MOUSEMOVE:
        self->events_.MouseMoved();
        break;
      case WM_MOUSELEAVE:
        // Leave tracking ends with each WM_MOUSELEAVE, so the flag is cleared and the object must
        // call TrackMouseLeave again to hear of the next one.
        if (self->trackingLeave_) {
          self->trackingLeave_ = false;
          self->events_.MouseLeft();
        }
        break;
      case WM_ERASEBKGND:
        if (self->paintsItself_) return 1;
        break;
      case WM_PAINT:
        // A button falls through to its class's painting, which for an owner-drawn one sends
        // WM_DRAWITEM to the parent and so returns through DialogProc.
        if (self->paintsItself_) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(hwnd, &paint);
          PaintOnDc(self->events_, dc, 0);
          EndPaint(hwnd, &paint);
          return 0;
        }
        break;
      case WM_NCDESTROY:
        // The control can go with its dialog while its object lives on; afterwards the object
        // counts as not existing. The message still continues down the subclass chain below.
        Release(hwnd);
        self->hwnd_ = nullptr;
        break;
      default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }
};

std::unique_ptr<NativeWindow> NativeWindow::Dialog(int templateId, WindowEvents& events) {
  std::unique_ptr<NativeWindow> window(new NativeWindow(events, true));
  // WM_INITDIALOG arrives during this call and sets hwnd_, so the object must already be at its
  // final address.
  HWND hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), nullptr,
                                 NativeWindowProcedures::DialogProc, reinterpret_cast<LPARAM>(window.get()));
  if (hwnd == nullptr) return nullptr;
  return window;
}

std::unique_ptr<NativeWindow> NativeWindow::Control(const NativeWindow& parent, int id, WindowEvents& events) {
  HWND hwnd = GetDlgItem(Hwnd(parent.hwnd_), id);
  if (hwnd == nullptr) return nullptr;
  std::unique_ptr<NativeWindow> window(new NativeWindow(events, false));
  wchar_t kind[16] = {};
  GetClassNameW(hwnd, kind, 16);
  // Static texts are painted by their objects; buttons once they are owner-drawn.
  window->paintsItself_ = lstrcmpiW(kind, L"Static") == 0;
  if (!SetWindowSubclass(hwnd, NativeWindowProcedures::ControlProc, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(window.get())))
    return nullptr;
  SetPropW(hwnd, kControlProperty, window.get());
  // Set last: if subclassing fails, hwnd_ is still null and the destructor has nothing to release.
  window->hwnd_ = hwnd;
  return window;
}

NativeWindow::~NativeWindow() {
  HWND hwnd = Hwnd(hwnd_);
  if (hwnd == nullptr) return;
  if (dialog_) {
    // Sends WM_NCDESTROY to DialogProc before returning, while the members are still alive.
    DestroyWindow(hwnd);
  } else {
    NativeWindowProcedures::Release(hwnd);
  }
}

void NativeWindow::SetVisible(bool visible) {
  if (hwnd_ != nullptr) ShowWindow(Hwnd(hwnd_), visible ? SW_SHOW : SW_HIDE);
}

bool NativeWindow::IsVisible() const { return hwnd_ != nullptr && IsWindowVisible(Hwnd(hwnd_)); }

void NativeWindow::SetEnabled(bool enabled) {
  if (hwnd_ != nullptr) EnableWindow(Hwnd(hwnd_), enabled);
}

void NativeWindow::Invalidate() {
  if (hwnd_ != nullptr) InvalidateRect(Hwnd(hwnd_), nullptr, TRUE);
}

Box NativeWindow::ClientBox() const {
  RECT r{0, 0, 0, 0};
  if (hwnd_ != nullptr) GetClientRect(Hwnd(hwnd_), &r);
  return {r.left, r.top, r.right, r.bottom};
}

void NativeWindow::Place(const Box& box) {
  if (hwnd_ == nullptr) return;
  // Turns corners into position and size: {10, 20, 110, 50} becomes 100 by 30 at (10, 20).
  SetWindowPos(Hwnd(hwnd_), nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void NativeWindow::SetShape(const Box* box) {
  if (hwnd_ == nullptr) return;
  // The system owns a region once the window has it.
  HRGN region = box != nullptr ? CreateRectRgn(box->left, box->top, box->right, box->bottom) : nullptr;
  // A refused region still belongs to this code and is deleted. A null region removes the shape,
  // and FALSE means no redraw is asked for.
  if (!SetWindowRgn(Hwnd(hwnd_), region, FALSE) && region != nullptr) DeleteObject(region);
}

Box NativeWindow::ScreenBox() const {
  Box client = ClientBox();
  POINT origin{0, 0};
  if (hwnd_ != nullptr) ClientToScreen(Hwnd(hwnd_), &origin);
  // The client box starts at 0, so its right and bottom are the size: 300 by 200 with its origin
  // at (50, 40) gives {50, 40, 350, 240}.
  return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void NativeWindow::TrackMouseLeave() {
  if (hwnd_ == nullptr) return;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, Hwnd(hwnd_), HOVER_DEFAULT};
  if (TrackMouseEvent(&track)) trackingLeave_ = true;
}

void NativeWindow::SetButtonType(std::uint32_t type) {
  if (hwnd_ == nullptr) return;
  LONG_PTR style = GetWindowLongPtrW(Hwnd(hwnd_), GWL_STYLE);
  // Swaps only the type bits and keeps the rest: 0x50010001 with type 0x0B becomes 0x5001000B.
  SetWindowLongPtrW(Hwnd(hwnd_), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | (type & BS_TYPEMASK));
  Invalidate();
}

Box NativeWindow::MapDialogUnits(int x, int y, int cx, int cy) const {
  RECT r{x, y, cx, cy};
  // Position and size are rounded separately and then added. At 6 pixels per 4 units, x = 7 and cx
  // = 7 each give 11, so the right edge is 22, where scaling 14 at once would give 21. Without a
  // window the units come back unscaled.
  if (hwnd_ != nullptr) MapDialogRect(Hwnd(hwnd_), &r);
  return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

int NativeWindow::RunModal() {
  HWND hwnd = Hwnd(hwnd_);
  if (hwnd == nullptr) return -1;
  // Centred in the work area, as the framework places an unowned modal dialog.
  RECT frame, work;
  GetWindowRect(hwnd, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // A 400-pixel frame in a work area from 0 to 1920 gets its left edge at 760.
  SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - (frame.right - frame.left)) / 2,
               work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  modalEnded_ = false;
  // Stays -1 when the loop ends without EndModal: on WM_QUIT, on a GetMessageW error or when the
  // window is destroyed.
  modalResult_ = -1;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  MSG msg;
  while (!modalEnded_ && hwnd_ != nullptr) {
    // No window filter, so timers and the thread's other windows keep working during the modal
    // run.
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    // Turns Tab, Enter and Esc into dialog actions; a message it has processed must not be
    // dispatched again.
    if (!IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The dialog is hidden, not destroyed, so it can be run again.
  if (hwnd_ != nullptr) ShowWindow(hwnd, SW_HIDE);
  return modalResult_;
}

void NativeWindow::EndModal(int result) {
  modalEnded_ = true;
  modalResult_ = result;
  // Wakes GetMessageW: when EndModal is called from a sent message, the loop would otherwise stay
  // blocked until something else is posted.
  if (hwnd_ != nullptr) PostMessageW(Hwnd(hwnd_), WM_NULL, 0, 0);
}

void NativeWindow::Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (hwnd_ != nullptr)
    SendMessageW(Hwnd(hwnd_), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

void NativeWindow::Post(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  if (hwnd_ != nullptr)
    PostMessageW(Hwnd(hwnd_), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

}  // namespace win32backend
