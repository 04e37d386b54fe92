#pragma once

// Message maps: each class that handles messages or commands has a static
// table of entries and a pointer to its base class's table. Dispatch walks
// the tables from the most derived class to CCmdTarget and calls the first
// entry that matches, so a derived class overrides a base entry simply by
// listing the same message or command.
//
//   class CMyDialog : public CDialog { ... DECLARE_MESSAGE_MAP() };
//
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//     ON_WM_PAINT()
//     ON_BN_CLICKED(1006, OnNext)
//   END_MESSAGE_MAP()
//
// An entry holds a plain function (a thunk generated from the handler's
// member pointer), so every handler keeps its own exact type: no member
// pointer is ever cast to another type. The macros check each handler's
// signature at compile time.
//
// DECLARE_MESSAGE_MAP() leaves the class declaration in its private part:
// write it last, or follow it with an access specifier.
//
// Windows dispatch a message to the first entry of the chain that takes it
// (CWnd::OnWndMsg); WM_COMMAND goes to the command entries with the same
// notification code and a range holding the command ID (OnCmdMsg). A dialog
// hands the commands that its chain leaves alone on to the application
// object's chain.

#include <windows.h>

#include <type_traits>
#include <utility>

class CCmdTarget;

// Calls one handler for one message; returns the message's result.
using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam) noexcept;

struct MessageMapEntry {
  UINT message;   // window message; WM_COMMAND for commands; 0 ends the table
  UINT code;      // WM_COMMAND notification code (0 for a button click)
  UINT firstId;   // WM_COMMAND: range of command IDs the entry takes
  UINT lastId;
  MessageHandler handler;
};

struct MessageMap {
  const MessageMap* (*base)() noexcept;  // null for the root map
  const MessageMapEntry* entries;        // ends with an entry whose message is 0
};

// Root of the command and message handling: owns the dispatch over the map
// chain. Windows and the application object derive from it.
class CCmdTarget {
 public:
  CCmdTarget() noexcept = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Runs the handler of command `id` with notification `code` from this
  // object's map chain. False when no entry takes it. Never throws.
  virtual BOOL OnCmdMsg(UINT id, UINT code) noexcept;

 protected:
  // The message map of the object's dynamic class (DECLARE_MESSAGE_MAP).
  virtual const MessageMap* GetMessageMap() const noexcept;
  static const MessageMap* GetThisMessageMap() noexcept;

  // The first entry of the chain that takes window message `message`
  // (not WM_COMMAND), or null.
  const MessageMapEntry* FindMessageEntry(UINT message) const noexcept;
};

namespace framework_detail {

template <class T, auto Handler>
LRESULT CallVoidHandler(CCmdTarget& target, WPARAM, LPARAM) noexcept {
  static_assert(std::is_void_v<decltype((std::declval<T&>().*Handler)())>,
                "this handler takes no arguments and returns nothing");
  (static_cast<T&>(target).*Handler)();
  return 0;
}

template <class T, auto Handler>
LRESULT CallQueryDragIconHandler(CCmdTarget& target, WPARAM, LPARAM) noexcept {
  static_assert(std::is_same_v<decltype((std::declval<T&>().*Handler)()), HCURSOR>,
                "OnQueryDragIcon takes no arguments and returns an HCURSOR");
  return reinterpret_cast<LRESULT>((static_cast<T&>(target).*Handler)());
}

}  // namespace framework_detail

#define DECLARE_MESSAGE_MAP()                                 \
 protected:                                                   \
  static const MessageMap* GetThisMessageMap() noexcept;      \
  const MessageMap* GetMessageMap() const noexcept override;  \
                                                              \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const MessageMap* theClass::GetMessageMap() const noexcept { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() noexcept {                              \
    using ThisClass [[maybe_unused]] = theClass;                                          \
    using TheBaseClass = baseClass;                                                       \
    static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                  \
  { 0, 0, 0, 0, nullptr }                                                  \
  }                                                                        \
  ;                                                                        \
  static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                             \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, (id), (id), &framework_detail::CallVoidHandler<ThisClass, &ThisClass::memberFxn>},

#define ON_BN_CLICKED(id, memberFxn)                 \
  {WM_COMMAND, BN_CLICKED, (id), (id),               \
   &framework_detail::CallVoidHandler<ThisClass, &ThisClass::memberFxn>},

#define ON_WM_PAINT() \
  {WM_PAINT, 0, 0, 0, &framework_detail::CallVoidHandler<ThisClass, &ThisClass::OnPaint>},

#define ON_WM_QUERYDRAGICON()     \
  {WM_QUERYDRAGICON, 0, 0, 0,     \
   &framework_detail::CallQueryDragIconHandler<ThisClass, &ThisClass::OnQueryDragIcon>},
