/*
 * Keeps a chained hash table whose block, bucket array, nodes and item copies all come from one
 * arena, with a reference-counted handle allocated outside it. Set, Find and Remove all locate
 * entries through FindLink. FindLink walks the chain BucketOf picks and returns the link pointing
 * to the match, so Remove can unlink without a previous-node pointer. CopyIn copies text and
 * byte-array items into Blobs and ReleaseSlot hands them back to the arena; integers sit in the
 * node's Slot directly. Grow relinks nodes by their stored hash, so no key is hashed again.
 */
#include "hashtable/table_storage.h"

#include <algorithm>
#include <climits>
#include <new>

#include "hashtable/arena.h"

namespace hashtable {

// A text or byte-array copy: its length, its bytes and a zero byte (which
// ends a text; a byte array ignores it).
struct TableStorage::Blob {
  uint32_t length;
  // The bytes follow the length header directly; CopyIn allocates sizeof(Blob) + length + 1 to
  // make room for them and the zero byte.
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

int32_t HashOf(const ItemView& item) {
  if (item.kind() == ItemKind::kInteger) return item.integer();
  uint32_t hash = 0;
  // Example: "ab" gives 0 x 31 + 97 = 97, then 97 x 31 + 98 = 3105; the unsigned arithmetic wraps
  // instead of overflowing.
  for (unsigned char byte : item.bytes()) hash = hash * 31 + byte;
  return static_cast<int32_t>(hash);
}

uint32_t BucketOf(int32_t hash, int32_t capacity) {
  // Clearing the sign bit keeps negative hashes in range: with 11 buckets, 3105 lands in bucket 3
  // and -5 (2147483643 after masking) in bucket 8.
  return (static_cast<uint32_t>(hash) & 0x7fffffffu) % static_cast<uint32_t>(capacity);
}

int32_t ThresholdOf(int32_t capacity, float load_factor) {
  double threshold = static_cast<double>(capacity) * static_cast<double>(load_factor);
  // Truncates: capacity 11 at 0.75 gives 8, so the ninth insertion, finding count 8, grows the
  // table first.
  return threshold >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(threshold);
}

size_t BucketBytes(int32_t capacity) { return static_cast<size_t>(capacity) * sizeof(void*); }

}  // namespace

TableStorage* TableStorage::Make(ItemKind key_kind, ItemKind value_kind, int32_t capacity, float load_factor) {
  Arena* arena = Arena::Make();
  if (arena == nullptr) return nullptr;
  auto* table = static_cast<TableBlock*>(arena->Allocate(sizeof(TableBlock)));
  // Capacity 0 has no bucket array, which is why FindLink checks the capacity before any modulo.
  auto* buckets = capacity == 0 ? nullptr : static_cast<Node**>(arena->AllocateZeroed(BucketBytes(capacity)));
  auto* storage = table == nullptr || (capacity != 0 && buckets == nullptr)
                      ? nullptr
                      : new (std::nothrow) TableStorage(table);
  if (storage == nullptr) {
    Arena::Destroy(arena);
    return nullptr;
  }
  *table = TableBlock{arena, buckets, capacity, 0, ThresholdOf(capacity, load_factor), load_factor,
                      key_kind, value_kind};
  return storage;
}

bool TableStorage::QueryInterface(const InterfaceId&, TableStorage** out) {
  *out = this;
  return true;
}

int32_t TableStorage::AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t TableStorage::Release() {
  // acq_rel makes every earlier change by other holders visible to the thread that reaches zero
  // and frees the arena.
  int32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    Arena::Destroy(table_->arena);
    delete this;
  }
  return left;
}

ItemView TableStorage::ViewOf(ItemKind kind, Slot slot) {
  if (kind == ItemKind::kInteger) return ItemView(slot.integer);
  return ItemView::OfBytes(kind, std::string_view(slot.blob->bytes(), slot.blob->length));
}

TableStorage::Node** TableStorage::ChainOf(int32_t hash) const {
  return &table_->buckets[BucketOf(hash, table_->capacity)];
}

TableStorage::Node** TableStorage::FindLink(const ItemView& key, int32_t hash) const {
  if (table_->capacity == 0) return nullptr;
  for (Node** link = ChainOf(hash); *link != nullptr; link = &(*link)->next) {
    const Node* node = *link;
    if (node->hash == hash && SameItem(ViewOf(table_->key_kind, node->key), key)) return link;
  }
  return nullptr;
}

bool TableStorage::CopyIn(const ItemView& item, Slot* slot) {
  if (item.kind() == ItemKind::kInteger) {
    slot->integer = item.integer();
    return true;
  }
  std::string_view bytes = item.bytes();
  if (bytes.size() > INT32_MAX) return false;
  auto* blob = static_cast<Blob*>(table_->arena->Allocate(sizeof(Blob) + bytes.size() + 1));
  if (blob == nullptr) return false;
  blob->length = static_cast<uint32_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), blob->bytes());
  blob->bytes()[bytes.size()] = '\0';
  slot->blob = blob;
  return true;
}

void TableStorage::ReleaseSlot(ItemKind kind, Slot slot) {
  if (kind != ItemKind::kInteger) table_->arena->Free(slot.blob, sizeof(Blob) + slot.blob->length + 1);
}

void TableStorage::ReleaseNode(Node* node) {
  ReleaseSlot(table_->key_kind, node->key);
  ReleaseSlot(table_->value_kind, node->value);
  table_->arena->Free(node, sizeof(Node));
}

bool TableStorage::Grow() {
  TableBlock& table = *table_;
  // 11 buckets become 23 with threshold 17; capacity 0 becomes 1 with threshold 0, so the next
  // insertion grows again, to 3.
  int64_t wanted = 2 * static_cast<int64_t>(table.capacity) + 1;
  if (wanted > INT32_MAX) {
    // No larger bucket count exists; the chains simply grow longer.
    table.threshold = INT32_MAX;
    return true;
  }
  auto capacity = static_cast<int32_t>(wanted);
  auto* buckets = static_cast<Node**>(table.arena->AllocateZeroed(BucketBytes(capacity)));
  // Failing here leaves the old buckets untouched, so Set's -1 leaves the table unchanged.
  if (buckets == nullptr) return false;
  for (int32_t b = 0; b < table.capacity; ++b) {
    for (Node* node = table.buckets[b]; node != nullptr;) {
      Node* next = node->next;
      // Each node is pushed onto the head of its new chain, so nodes that share a new bucket end
      // up in the reverse of the order they were met.
      Node*& head = buckets[BucketOf(node->hash, capacity)];
      node->next = head;
      head = node;
      node = next;
    }
  }
  if (table.buckets != nullptr) table.arena->Free(table.buckets, BucketBytes(table.capacity));
  table.buckets = buckets;
  table.capacity = capacity;
  table.threshold = ThresholdOf(capacity, table.load_factor);
  return true;
}

int TableStorage::Set(const ItemView& key, const ItemView& value) {
  TableBlock& table = *table_;
  int32_t hash = HashOf(key);
  if (Node** link = FindLink(key, hash)) {
    Node* node = *link;
    Slot copy;
    // The new value is copied before the old one is released, so a failed copy leaves the entry as
    // it was.
    if (!CopyIn(value, &copy)) return -1;
    ReleaseSlot(table.value_kind, node->value);
    node->value = copy;
    return 1;
  }
  if (table.count == INT32_MAX) return -1;
  if (table.count >= table.threshold && !Grow()) return -1;
  auto* node = static_cast<Node*>(table.arena->Allocate(sizeof(Node)));
  if (node == nullptr) return -1;
  if (!CopyIn(key, &node->key)) {
    table.arena->Free(node, sizeof(Node));
    return -1;
  }
  // On a failed value copy the key copy and the node go back to the arena, leaving the count and
  // the chains unchanged.
  if (!CopyIn(value, &node->value)) {
    ReleaseSlot(table.key_kind, node->key);
    table.arena->Free(node, sizeof(Node));
    return -1;
  }
  node->hash = hash;
  Node** chain = ChainOf(hash);
  node->next = *chain;
  *chain = node;
  ++table.count;
  return 0;
}

bool TableStorage::Find(const ItemView& key, ItemView* value) const {
  Node** link = FindLink(key, HashOf(key));
  if (link == nullptr) return false;
  *value = ViewOf(table_->value_kind, (*link)->value);
  return true;
}

bool TableStorage::Remove(const ItemView& key) {
  Node** link = FindLink(key, HashOf(key));
  if (link == nullptr) return false;
  Node* node = *link;
  *link = node->next;
  ReleaseNode(node);
  --table_->count;
  return true;
}

void TableStorage::Clear() {
  for (int32_t b = 0; b < table_->capacity; ++b) {
    for (Node* node = table_->buckets[b]; node != nullptr;) {
      Node* next = node->next;
      ReleaseNode(node);
      node = next;
    }
    table_->buckets[b] = nullptr;
  }
  table_->count = 0;
}

}  // namespace hashtable
