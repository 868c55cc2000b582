/*
 * Gives TextHashTable its value semantics over a shared TableStorage: copies add a reference,
 * moves take the pointer, and Install is the one place where a held reference is swapped and
 * dropped. Every public call first checks for storage and for items of the table's kinds, then
 * forwards to TableStorage. Results are copied out as owned Items or Texts, except in ViewText.
 */
#include "hashtable/text_hash_table.h"

#include <utility>

#include "hashtable/table_bytes.h"

namespace hashtable {
namespace {

constexpr int32_t kDefaultCapacity = 11;
constexpr float kDefaultLoadFactor = 0.75f;
// A double: the float nearest it, 1.00000001e-7, lies above it and is allowed.
constexpr double kLoadFactorFloor = 0.0000001;

}  // namespace

TextHashTable::~TextHashTable() { Free(); }

TextHashTable::TextHashTable(const TextHashTable& other) : storage_(other.storage_) {
  if (storage_ != nullptr) storage_->AddRef();
}

TextHashTable& TextHashTable::operator=(const TextHashTable& other) {
  // The reference is taken before Install drops the old one, so assigning a table to itself keeps
  // the count above zero.
  if (other.storage_ != nullptr) other.storage_->AddRef();
  Install(other.storage_);
  return *this;
}

TextHashTable::TextHashTable(TextHashTable&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}

TextHashTable& TextHashTable::operator=(TextHashTable&& other) noexcept {
  // A self-move leaves the object as it was.
  if (this != &other) Install(std::exchange(other.storage_, nullptr));
  return *this;
}

void TextHashTable::Install(TableStorage* storage) {
  // The new pointer is in place before the old storage is released.
  TableStorage* previous = std::exchange(storage_, storage);
  if (previous != nullptr) previous->Release();
}

bool TextHashTable::QueryInterface(const InterfaceId& id, TableStorage** out) const {
  *out = nullptr;
  return storage_ != nullptr && storage_->QueryInterface(id, out);
}

void TextHashTable::Free() { Install(nullptr); }

bool TextHashTable::Create(ItemKind key_kind, ItemKind value_kind, std::optional<int32_t> capacity,
                           std::optional<float> load_factor) {
  int32_t buckets = capacity.value_or(kDefaultCapacity);
  float factor = load_factor.value_or(kDefaultLoadFactor);
  // Written as a negated comparison so that a NaN load factor, which compares false, is refused
  // too; 0.75 passes and 0 fails.
  if (buckets < 0 || !(double{factor} > kLoadFactorFloor)) return false;
  // The enum can hold any int32_t, so the kinds are checked against the three known codes.
  if (!IsItemKind(static_cast<int32_t>(key_kind)) || !IsItemKind(static_cast<int32_t>(value_kind))) return false;
  TableStorage* storage = TableStorage::Make(key_kind, value_kind, buckets, factor);
  if (storage == nullptr) return false;
  Install(storage);
  return true;
}

bool TextHashTable::LoadFromBytes(std::span<const uint8_t> data) {
  TableStorage* storage = DecodeTable(data);
  if (storage == nullptr) return false;
  Install(storage);
  return true;
}

int32_t TextHashTable::Count() const { return storage_ == nullptr ? 0 : storage_->Count(); }

int32_t TextHashTable::Capacity() const { return storage_ == nullptr ? 0 : storage_->Capacity(); }

int TextHashTable::Set(std::string_view key, std::string_view value) {
  return SetItem(ItemView(key), ItemView(value));
}

int TextHashTable::SetItem(const ItemView& key, const ItemView& value) {
  if (storage_ == nullptr || key.kind() != storage_->key_kind() || value.kind() != storage_->value_kind()) {
    return -1;
  }
  return storage_->Set(key, value);
}

Item TextHashTable::Get(const ItemView& key) const {
  // Without storage the answer is the integer 0, whatever kind the caller expects.
  if (storage_ == nullptr) return int32_t{0};
  ItemView value(0);
  if (key.kind() != storage_->key_kind() || !storage_->Find(key, &value)) return EmptyItem(storage_->value_kind());
  return CopyOf(value);
}

text::Text TextHashTable::GetText(std::string_view key) const { return text::Text(ViewText(key)); }

std::string_view TextHashTable::ViewText(std::string_view key) const {
  // The key is cut at its first zero byte, so "a\0b" looks up "a".
  ItemView text_key(key);
  ItemView value(0);
  if (storage_ == nullptr || storage_->key_kind() != ItemKind::kText || storage_->value_kind() != ItemKind::kText ||
      !storage_->Find(text_key, &value)) {
    return {};
  }
  return value.bytes();
}

bool TextHashTable::ContainsValue(const ItemView& value) const {
  if (storage_ == nullptr || value.kind() != storage_->value_kind()) return false;
  bool found = false;
  storage_->ForEach([&](const ItemView&, const ItemView& stored) {
    // Each visit overwrites found, and returning its negation stops the walk at the first match,
    // so found ends true only when a match was met.
    found = SameItem(stored, value);
    return !found;
  });
  return found;
}

bool TextHashTable::ContainsKey(const ItemView& key) const {
  ItemView value(0);
  return storage_ != nullptr && key.kind() == storage_->key_kind() && storage_->Find(key, &value);
}

bool TextHashTable::Remove(const ItemView& key) {
  return storage_ != nullptr && key.kind() == storage_->key_kind() && storage_->Remove(key);
}

int32_t TextHashTable::Keys(std::vector<Item>* keys) const { return CopyEntries(keys, /*keys=*/true); }

int32_t TextHashTable::Values(std::vector<Item>* values) const { return CopyEntries(values, /*keys=*/false); }

int32_t TextHashTable::CopyEntries(std::vector<Item>* out, bool keys) const {
  if (storage_ == nullptr) return 0;
  out->clear();
  // Reserving Count slots lets the walk push every copy without regrowing the vector.
  out->reserve(static_cast<size_t>(storage_->Count()));
  storage_->ForEach([&](const ItemView& key, const ItemView& value) {
    out->push_back(CopyOf(keys ? key : value));
    return true;
  });
  return storage_->Count();
}

void TextHashTable::Clear() {
  if (storage_ != nullptr) storage_->Clear();
}

// Without storage the result is an empty byte array, the same result as an encode that would pass
// INT32_MAX.
text::ByteArray TextHashTable::ToBytes() const { return storage_ == nullptr ? text::ByteArray() : EncodeTable(*storage_); }

}  // namespace hashtable
