/*
 * Writes a table's entries into one byte block and rebuilds storage from such a block. EncodeTable
 * sizes the block in a first pass over the storage. A second pass in the same storage order then
 * fills the header, the fixed-size entry fields and the variable data area, so each field's offset
 * points at data written in that same pass. DecodeTable checks the header, creates storage sized
 * from the count and reads each entry back through ReadItem. ReadItem confines every offset,
 * terminator and length to the data area before it makes an ItemView.
 */
#include "hashtable/table_bytes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace hashtable {
namespace {

constexpr char kMagic[4] = {'h', 'a', 's', 'h'};
constexpr size_t kHeaderBytes = 16;
constexpr size_t kEntryBytes = 8;
constexpr size_t kBytesPrefix = 8;  // the leading 1 and the length of a byte array
constexpr int32_t kExtraCapacity = 11;
constexpr float kLoadFactor = 0.75f;

uint32_t WordAt(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
         static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

void PutWord(uint8_t* at, uint32_t word) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(word >> (8 * i));
}

// Bytes an item takes in the data area: "ab" as a text takes 3 (with its zero byte), as a byte
// array 10 (the prefix of 8 plus 2); an integer lives in its field and takes none.
size_t DataBytes(const ItemView& item) {
  switch (item.kind()) {
    case ItemKind::kText: return item.bytes().size() + 1;
    case ItemKind::kBytes: return item.bytes().size() + kBytesPrefix;
    case ItemKind::kInteger: break;
  }
  return 0;
}

// Writes the item's data at `data` (when it has any) and returns its field.
uint32_t PutItem(const ItemView& item, uint8_t* block, size_t* data) {
  if (item.kind() == ItemKind::kInteger) return static_cast<uint32_t>(item.integer());
  // The offset fits 32 bits because EncodeTable refuses any block above INT32_MAX bytes.
  auto offset = static_cast<uint32_t>(*data);
  uint8_t* at = block + *data;
  if (item.kind() == ItemKind::kBytes) {
    PutWord(at, 1);
    PutWord(at + 4, static_cast<uint32_t>(item.bytes().size()));
    at += kBytesPrefix;
  }
  std::copy(item.bytes().begin(), item.bytes().end(), at);
  if (item.kind() == ItemKind::kText) at[item.bytes().size()] = 0;
  *data += DataBytes(item);
  return offset;
}

// Reads the item a field stands for; false when its data does not lie wholly
// inside the data area.
bool ReadItem(std::span<const uint8_t> data, size_t data_start, ItemKind kind, uint32_t field,
              ItemView* item) {
  if (kind == ItemKind::kInteger) {
    *item = ItemView(static_cast<int32_t>(field));
    return true;
  }
  size_t offset = field;
  // An offset below data_start would point into the header or the entry fields, so it is refused.
  if (offset < data_start || offset >= data.size()) return false;
  const auto* start = reinterpret_cast<const char*>(data.data()) + offset;
  size_t room = data.size() - offset;
  if (kind == ItemKind::kText) {
    const void* end = std::memchr(start, 0, room);
    if (end == nullptr) return false;
    *item = ItemView::OfBytes(kind, std::string_view(start, static_cast<const char*>(end) - start));
    return true;
  }
  // The length is compared against room - 8 only after room >= 8 is known, so the subtraction
  // cannot wrap.
  if (room < kBytesPrefix || WordAt(data, offset) != 1) return false;
  size_t length = WordAt(data, offset + 4);
  if (length > room - kBytesPrefix) return false;
  *item = ItemView::OfBytes(kind, std::string_view(start + kBytesPrefix, length));
  return true;
}

}  // namespace

text::ByteArray EncodeTable(const TableStorage& storage) {
  size_t entries = static_cast<size_t>(storage.Count());
  // Example: one entry with text key "ab" and integer value 7 gives 16 + 8 + 3 + 0 = 27 bytes; the
  // key field is 24, where "ab" and its zero byte go, and the value field is 7.
  size_t total = kHeaderBytes + kEntryBytes * entries;
  storage.ForEach([&](const ItemView& key, const ItemView& value) {
    total += DataBytes(key) + DataBytes(value);
    // Returning false stops the walk once the sum passes INT32_MAX, so the check below sees the
    // overflow.
    return total <= INT32_MAX;
  });
  if (total > INT32_MAX) return {};

  text::ByteArray block(total);
  std::memcpy(block.data(), kMagic, sizeof kMagic);
  PutWord(&block[4], static_cast<uint32_t>(storage.key_kind()));
  PutWord(&block[8], static_cast<uint32_t>(storage.value_kind()));
  PutWord(&block[12], static_cast<uint32_t>(entries));
  size_t entry = kHeaderBytes;
  size_t data = kHeaderBytes + kEntryBytes * entries;
  storage.ForEach([&](const ItemView& key, const ItemView& value) {
    PutWord(&block[entry], PutItem(key, block.data(), &data));
    PutWord(&block[entry + 4], PutItem(value, block.data(), &data));
    entry += kEntryBytes;
    return true;
  });
  return block;
}

TableStorage* DecodeTable(std::span<const uint8_t> data) {
  if (data.size() < kHeaderBytes || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return nullptr;
  auto key_code = static_cast<int32_t>(WordAt(data, 4));
  auto value_code = static_cast<int32_t>(WordAt(data, 8));
  auto count = static_cast<int32_t>(WordAt(data, 12));
  if (!IsItemKind(key_code) || !IsItemKind(value_code) || count < 0) return nullptr;
  // Dividing the room instead of multiplying the count keeps 8 x count from overflowing; every
  // entry field must lie inside data.
  if (static_cast<size_t>(count) > (data.size() - kHeaderBytes) / kEntryBytes) return nullptr;

  auto key_kind = static_cast<ItemKind>(key_code);
  auto value_kind = static_cast<ItemKind>(value_code);
  // Summed in 64 bits so a count near INT32_MAX clamps instead of wrapping; a count of 5 gives 16
  // buckets.
  auto capacity = static_cast<int32_t>(std::min<int64_t>(int64_t{count} + kExtraCapacity, INT32_MAX));
  TableStorage* storage = TableStorage::Make(key_kind, value_kind, capacity, kLoadFactor);
  if (storage == nullptr) return nullptr;
  size_t data_start = kHeaderBytes + kEntryBytes * static_cast<size_t>(count);
  for (size_t entry = kHeaderBytes; entry < data_start; entry += kEntryBytes) {
    ItemView key(0), value(0);
    // Set returns -1 only when memory ran out, and both 0 and 1 go on. Any failure releases the
    // only reference, which frees the partly filled table.
    if (!ReadItem(data, data_start, key_kind, WordAt(data, entry), &key) ||
        !ReadItem(data, data_start, value_kind, WordAt(data, entry + 4), &value) ||
        storage->Set(key, value) < 0) {
      storage->Release();
      return nullptr;
    }
  }
  return storage;
}

}  // namespace hashtable
