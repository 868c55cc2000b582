/*
 * Provides helpers over Item, a variant holding an integer, a text or bytes, and over ItemView, a
 * read-only view of one. The helpers check raw kind codes, compare views, copy a view into an
 * owned Item and give an empty Item of each kind.
 */
#include "hashtable/item.h"

namespace hashtable {

bool IsItemKind(int32_t code) {
  // Only the three ItemKind codes are accepted.
  return code == static_cast<int32_t>(ItemKind::kInteger) || code == static_cast<int32_t>(ItemKind::kText) ||
         code == static_cast<int32_t>(ItemKind::kBytes);
}

ItemView ItemView::ViewOf(const Item& item) {
  return std::visit([](const auto& alternative) { return ItemView(alternative); }, item);
}

bool SameItem(const ItemView& a, const ItemView& b) {
  // Items of different kinds are never equal, even with the same bytes. Integers compare by value
  // and the other kinds by their bytes.
  if (a.kind() != b.kind()) return false;
  return a.kind() == ItemKind::kInteger ? a.integer() == b.integer() : a.bytes() == b.bytes();
}

Item CopyOf(const ItemView& view) {
  switch (view.kind()) {
    case ItemKind::kText: return text::Text(view.bytes());
    case ItemKind::kBytes: return text::ByteArray(view.bytes().begin(), view.bytes().end());
    case ItemKind::kInteger: break;
  }
  return view.integer();
}

Item EmptyItem(ItemKind kind) {
  switch (kind) {
    case ItemKind::kText: return text::Text();
    case ItemKind::kBytes: return text::ByteArray();
    case ItemKind::kInteger: break;
  }
  return int32_t{0};
}

}  // namespace hashtable
