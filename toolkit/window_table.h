// Turns a window's table of rows into its description and its control names.
//
// A window is written once, as an X-macro table with one row per control:
//   X(name, kind, parent, left, top, width, height, text, style, tag, event)
// where a parent precedes its children and the window's own (first) row
// names itself as its parent. In the window's namespace, with a constant
// `kWindow` (its WindowId) declared first:
//  - QXTXT_WINDOW_CONTROL_NAMES(TABLE) in the header declares one ControlId
//    constant per row, named as the row, and `Spec()`;
//  - QXTXT_WINDOW_SPEC(TABLE) in one source file defines `Spec()`, checked at
//    compile time.
// Descriptions are constant with static storage; any thread may read them.
#pragma once

#include <cstddef>

#include "toolkit/control_spec.h"

namespace toolkit {

constexpr bool ParentsPrecedeChildren(std::span<const ControlSpec> controls) {
  for (std::size_t i = 1; i < controls.size(); ++i) {
    if (controls[i].parent < 0 || controls[i].parent >= int(i)) return false;
  }
  return !controls.empty() && controls[0].parent == -1;
}

}  // namespace toolkit

#define QXTXT_WINDOW_ROW_INDEX(name, ...) name,
#define QXTXT_WINDOW_CONTROL_ID(name, ...) inline constexpr toolkit::ControlId name{kWindow, row::name};

#define QXTXT_WINDOW_CONTROL_NAMES(TABLE)                                   \
  namespace row {                                                           \
  enum Index : uint16_t { TABLE(QXTXT_WINDOW_ROW_INDEX) kCount };           \
  }                                                                         \
  TABLE(QXTXT_WINDOW_CONTROL_ID)                                            \
  const toolkit::WindowSpec& Spec();

#define QXTXT_WINDOW_ROW(name, kind, parent, left, top, width, height, text, style, tag, event)                    \
  toolkit::ControlSpec{u8"" #name,                                                                                \
                       toolkit::ControlKind::k##kind,                                                             \
                       row::parent == row::name ? -1 : int(row::parent),                                          \
                       {left, top, width, height},                                                                \
                       u8"" text,                                                                                 \
                       static_cast<uint16_t>(style),                                                              \
                       tag,                                                                                       \
                       toolkit::ControlEvent::k##event},

#define QXTXT_WINDOW_SPEC(TABLE)                                              \
  namespace {                                                                 \
  using namespace toolkit; /* the style bits */                               \
  constexpr toolkit::ControlSpec kControls[] = {TABLE(QXTXT_WINDOW_ROW)};     \
  static_assert(std::size(kControls) == row::kCount);                         \
  static_assert(toolkit::ParentsPrecedeChildren(kControls));                  \
  constexpr toolkit::WindowSpec kSpec{kWindow, kControls};                    \
  }                                                                           \
  const toolkit::WindowSpec& Spec() { return kSpec; }
