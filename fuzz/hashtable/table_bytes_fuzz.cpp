// Loads arbitrary bytes as a hash table's byte form. Malformed data must be
// refused without reading outside it and without touching the table that was
// there; data that loads must give a consistent table: its keys distinct and
// each finding its value, its own byte form loading again to the same
// entries.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hashtable/text_hash_table.h"
#include "fuzz/fuzz_check.h"

namespace {

using hashtable::Item;
using hashtable::ItemKind;
using hashtable::TextHashTable;

// Every key finds the value stored beside it in storage order.
void CheckEntries(const TextHashTable& table, const std::vector<Item>& keys, const std::vector<Item>& values) {
  FUZZ_CHECK(static_cast<size_t>(table.Count()) == keys.size() && keys.size() == values.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    FUZZ_CHECK(table.ContainsKey(keys[k]));
    FUZZ_CHECK(table.Get(keys[k]) == values[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextHashTable table;
  FUZZ_CHECK(table.Create(ItemKind::kText, ItemKind::kInteger));
  table.Set("before", 1);
  if (!table.LoadFromBytes(std::span(data, size))) {
    FUZZ_CHECK(table.Count() == 1 && table.Get("before") == Item(1));
    return 0;
  }
  std::vector<Item> keys, values;
  table.Keys(&keys);
  table.Values(&values);
  CheckEntries(table, keys, values);

  TextHashTable reloaded;
  FUZZ_CHECK(reloaded.LoadFromBytes(table.ToBytes()));
  FUZZ_CHECK(reloaded.Count() == table.Count());
  for (size_t k = 0; k < keys.size(); ++k) FUZZ_CHECK(reloaded.Get(keys[k]) == values[k]);

  // The loaded table goes on working: replace, remove and add entries.
  if (!keys.empty()) {
    FUZZ_CHECK(table.Set(keys.front(), values.back()) == 1);
    FUZZ_CHECK(table.Remove(keys.back()));
    FUZZ_CHECK(!table.ContainsKey(keys.back()));
  }
  return 0;
}
