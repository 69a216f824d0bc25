// Window messages, the message queue's interface and message maps.
//
// A message map is a static table per class, chained to its base class's table. Each
// entry carries a thunk: a capture-less lambda written inside the class's own member
// function, so handlers may be protected and the compiler checks their signatures.
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/shell.h"
#include "platform/types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_USER = 0x0400;

constexpr UINT MK_LBUTTON = 0x0001;

// Notification codes carried in the high word of WM_COMMAND.
constexpr UINT CN_COMMAND = 0;
constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFF;
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_CHANGE = 0x0300;

// Virtual keys. The handheld's soft keys arrive as key codes 0xFFFA..0xFFFF.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_SOFTKEY_FIRST = 0xFFFA;
constexpr UINT VK_SOFTKEY_LAST = 0xFFFF;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Safe from any thread; a message for a window destroyed meanwhile is dropped.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// On the UI thread calls the window procedure directly; from another thread it posts and
// waits for the result (never while the UI thread waits for that thread).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// Takes in what the window system has for the program (input, Qt's timers and painting; on
// the manual clock a due timer), then looks at the layer's queue: TRUE with the first waiting
// message (taken off with PM_REMOVE), FALSE when none waits. Only the unfiltered form is
// supported (no window, no message range).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Key messages already carry their characters (Qt gives both): nothing to translate.
BOOL TranslateMessage(const MSG* msg);
// Delivers a message taken by PeekMessage as the loop would have.
LRESULT DispatchMessage(const MSG* msg);
// Up to `count` waiting messages taken, translated and dispatched, as a loop that blocks
// the UI thread between pieces of work does to stay live; returns how many were dispatched.
int PumpWaitingMessages(int count);
// Ends the innermost message loop that runs the program (the application's Run).
void PostQuitMessage(int exitCode);

class CCmdTarget;
class CCmdUI;
class CObject;

using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void* extra);

struct AFX_MSGMAP_ENTRY {
  UINT message;
  UINT code;
  UINT id;
  UINT lastId;
  AFX_THUNK thunk;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*baseMap)();
  const AFX_MSGMAP_ENTRY* entries;
};

// The root of the runtime classes: classes made by name (document, frame and view of a
// document template) declare DECLARE_DYNCREATE.
struct CRuntimeClass {
  const char* className;
  CObject* (*create)();
  const CRuntimeClass* base;
  CObject* CreateObject() const { return create ? create() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* other) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  static const CRuntimeClass classCObject;
  virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)
#define DECLARE_DYNAMIC(theClass)             \
 public:                                      \
  static const CRuntimeClass class##theClass; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                    \
  const CRuntimeClass theClass::class##theClass = {#theClass, nullptr, RUNTIME_CLASS(baseClass)}; \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                                  \
  CObject* theClass::CreateObject() { return new theClass; }                                                      \
  const CRuntimeClass theClass::class##theClass = {#theClass, &theClass::CreateObject, RUNTIME_CLASS(baseClass)}; \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

// The state a command's update handler sets: Enable and SetCheck.
class CCmdUI {
 public:
  UINT m_nID = 0;
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bHandled = FALSE;
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE) { m_bEnabled = on; }
  virtual void SetCheck(int check = 1) { m_nCheck = check; }
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, 0, nullptr }                                                    \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

#define AFX_SELF static_cast<ThisClass*>(self)
#define AFX_THUNK_ARGS \
  CCmdTarget *self, [[maybe_unused]] WPARAM w, [[maybe_unused]] LPARAM l, [[maybe_unused]] void *extra

#define ON_COMMAND(id, fn)                                             \
  {WM_COMMAND, CN_COMMAND, (id), (id), [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->fn();                                                   \
     return 1;                                                         \
   }},
#define ON_COMMAND_RANGE(first, last, fn)                                   \
  {WM_COMMAND, CN_COMMAND, (first), (last), [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->fn(static_cast<UINT>(w));                                    \
     return 1;                                                              \
   }},
#define ON_UPDATE_COMMAND_UI(id, fn)                                             \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), (id), [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->fn(static_cast<CCmdUI*>(extra));                                  \
     return 1;                                                                   \
   }},
#define ON_CONTROL(code, id, fn)                                   \
  {WM_COMMAND, (code), (id), (id), [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->fn();                                               \
     return 1;                                                     \
   }},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_MESSAGE(message, fn) {(message), 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { return AFX_SELF->fn(w, l); }},
#define ON_WM_TIMER()                                 \
  {WM_TIMER, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->OnTimer(static_cast<UINT_PTR>(w));     \
     return 0;                                        \
   }},
#define ON_WM_PAINT()                                 \
  {WM_PAINT, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->OnPaint();                             \
     return 0;                                        \
   }},
#define ON_WM_CREATE() \
  {WM_CREATE, 0, 0, 0, \
   [](AFX_THUNK_ARGS) -> LRESULT { return AFX_SELF->OnCreate(reinterpret_cast<CREATESTRUCT*>(l)); }},
#define ON_WM_DESTROY()                                 \
  {WM_DESTROY, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->OnDestroy();                             \
     return 0;                                          \
   }},
#define ON_WM_CLOSE()                                 \
  {WM_CLOSE, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { \
     AFX_SELF->OnClose();                             \
     return 0;                                        \
   }},
#define ON_WM_SIZE()                                                                                       \
  {WM_SIZE, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {                                                       \
     AFX_SELF->OnSize(static_cast<UINT>(w), static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))); \
     return 0;                                                                                             \
   }},
#define ON_WM_ERASEBKGND() \
  {WM_ERASEBKGND, 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT { return AFX_SELF->OnEraseBkgnd(reinterpret_cast<CDC*>(l)); }},
#define AFX_MOUSE_ENTRY(message, fn)                            \
  {(message), 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {          \
     AFX_SELF->fn(static_cast<UINT>(w), CPoint::FromLParam(l)); \
     return 0;                                                  \
   }},
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define AFX_KEY_ENTRY(message, fn)                                                                   \
  {(message), 0, 0, 0, [](AFX_THUNK_ARGS) -> LRESULT {                                               \
     AFX_SELF->fn(static_cast<UINT>(w), static_cast<UINT>(LOWORD(l)), static_cast<UINT>(HIWORD(l))); \
     return 0;                                                                                       \
   }},
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)

// Receives commands through its message map. The routing order across targets is the
// frame's: active view, its document, the frame, the application.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Offers a command (or its update query, code CN_UPDATE_COMMAND_UI with a CCmdUI in
  // extra) to this target's map chain; TRUE when a handler took it.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry of the chain, most derived class first, for a message (and for
  // WM_COMMAND a notification code and an id); null when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};
