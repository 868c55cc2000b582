// The description of a window as data: every control with its name, kind,
// parent, place, caption or initial text, initial state, tag and event.
//
// Every toolkit (the in-memory model and the front ends) is built from the
// same descriptions, so a window is described once; window_table.h turns a
// table of rows into a description. Descriptions are constant
// tables with static storage; nothing here owns memory or has threads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace toolkit {

enum class ControlKind : uint8_t {
  kWindow,
  kStatusBar,
  kTabControl,
  kTabPage,
  kGroupBox,
  kLabel,
  kButton,
  kCheckBox,
  kRadioButton,
  kEditBox,
  kDropObject,  // receives a box's dropped files; never visible
  kWebView,
  kProgressBar,
};

// What a control reports to the window's event handler.
enum class ControlEvent : uint8_t {
  kNone,
  kClicked,
  kTextChanged,       // raised by user edits only, never by program writes
  kLeftMousePressed,
  kGotFile,           // argument: the dropped path in UTF-8; several each followed by CR LF
  // Raised on a window's own row: once it exists with its controls, and when
  // it is about to be destroyed.
  kCreated,
  kDestroyed,
};

// Style and initial-state bits.
enum ControlStyle : uint16_t {
  kPlain = 0,
  kMultiLine = 1 << 0,  // multi-line edit box with both scroll bars
  kCentred = 1 << 1,    // single-line edit box, text centred
  kLink = 1 << 2,       // label drawn blue and underlined
  kStatus = 1 << 3,     // label drawn green
  kTicked = 1 << 4,     // check box ticked / radio button selected at start
  kReadOnly = 1 << 5,   // edit box the user cannot change
  kVerticalOnly = 1 << 6,  // multi-line edit box with a vertical scroll bar only
};

struct Place {
  int left, top, width, height;
};

// Places are relative to the parent (a group box, a page, or the window).
// Page-relative places count from the tab control's top-left corner, tab
// headers included. Texts are UTF-8 here (source code) and become code page
// 936 texts in the toolkits.
struct ControlSpec {
  std::u8string_view name;
  ControlKind kind;
  int parent;  // index into the window's table; -1 for the window itself
  Place place;
  std::u8string_view text;
  uint16_t style;
  int tag;  // 0 when the control has no tag
  ControlEvent event;
};

// Windows are numbered by the program from 0 up, in the order of the list
// it builds its toolkit from.
enum class WindowId : uint16_t {};

struct WindowSpec {
  WindowId id;
  std::span<const ControlSpec> controls;  // index 0 is the window itself
};

// The program's windows, each at the index of its WindowId.
using WindowList = std::span<const WindowSpec* const>;

// A control of a window. Cheap to copy; valid for the program's lifetime.
struct ControlId {
  WindowId window;
  uint16_t index;
  friend constexpr bool operator==(ControlId, ControlId) = default;
};

// What FindControlByTag gives: the control carrying a tag and its kind.
struct TaggedControl {
  ControlId control;
  ControlKind kind;
  bool found;
};

}  // namespace toolkit
