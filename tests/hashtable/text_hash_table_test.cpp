/*
 * Checks TextHashTable as a map from integer, text or bytes keys to values of those kinds. Create
 * sets the kinds, the capacity and a load factor. Set returns 0 for a new key, 1 for a replaced
 * one and -1 when it refuses, and Keys lists entries in bucket order rather than insertion order.
 * Copies of a table share one reference-counted storage, reached through QueryInterface, until
 * Free or a new Create. A table without storage, or running out of arena memory, fails the
 * operation and keeps its contents.
 */
#include "hashtable/text_hash_table.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace hashtable {
namespace {

using namespace std::string_view_literals;
using Items = std::vector<Item>;

// Wraps C strings as text items, the form Keys and Values return.
Items TextItems(std::initializer_list<const char*> texts) {
  Items items;
  for (const char* t : texts) items.emplace_back(text::Text(t));
  return items;
}

Items KeysOf(const TextHashTable& table) {
  Items keys;
  table.Keys(&keys);
  return keys;
}

// With no capacity given Create uses its default; an EXPECT failure here is recorded but the table
// is still returned.
TextHashTable TextTable(std::optional<int32_t> capacity = std::nullopt) {
  TextHashTable table;
  EXPECT_TRUE(table.Create(ItemKind::kText, ItemKind::kText, capacity));
  return table;
}

TEST(TextHashTable, SetReplacesAndGetCopiesOut) {
  TextHashTable table = TextTable();
  // 0 for a new key and 1 for replacing it; after the replace only "y" is a value, so
  // ContainsValue no longer finds "x".
  EXPECT_EQ(table.Set("a", "x"), 0);
  EXPECT_EQ(table.Set("a", "y"), 1);
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table.GetText("a"), "y");
  EXPECT_EQ(table.Get("a"sv), Item(text::Text("y")));
  EXPECT_EQ(table.GetText("never set"), "");
  // A missing key yields the empty item of the value kind, here an empty text.
  EXPECT_EQ(table.Get("never set"sv), Item(text::Text()));
  EXPECT_TRUE(table.ContainsKey("a"sv));
  EXPECT_FALSE(table.ContainsKey("b"sv));
  EXPECT_TRUE(table.ContainsValue("y"sv));
  EXPECT_FALSE(table.ContainsValue("x"sv));
}

TEST(TextHashTable, EveryOperationWithoutStorageDoesNothing) {
  TextHashTable table;
  EXPECT_EQ(table.Set("a", "x"), -1);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Capacity(), 0);
  // Without storage there is no value kind, so Get yields an integer 0 rather than an empty text.
  EXPECT_EQ(table.Get("a"sv), Item(int32_t{0}));
  EXPECT_EQ(table.GetText("a"), "");
  EXPECT_FALSE(table.ContainsKey("a"sv));
  EXPECT_FALSE(table.ContainsValue("x"sv));
  EXPECT_FALSE(table.Remove("a"sv));
  Items kept = TextItems({"kept"});
  // Both return 0 and leave the given vector as it was, not cleared.
  EXPECT_EQ(table.Keys(&kept), 0);
  EXPECT_EQ(table.Values(&kept), 0);
  EXPECT_EQ(kept, TextItems({"kept"}));
  EXPECT_TRUE(table.ToBytes().empty());
  // The handle starts as a non-null pointer so the check below can see QueryInterface set it to
  // nullptr.
  TableStorage* handle = reinterpret_cast<TableStorage*>(&table);
  EXPECT_FALSE(table.QueryInterface(InterfaceId{}, &handle));
  EXPECT_EQ(handle, nullptr);
  table.Clear();

  ASSERT_TRUE(table.Create(ItemKind::kText, ItemKind::kText));
  // Free returns a created table to the no-storage state, where Set again refuses.
  table.Free();
  EXPECT_EQ(table.Set("a", "x"), -1);
}

// Keys whose buckets collide among 23 buckets ("\xCE\xC4" is GBK for a
// Chinese character, hashed by its bytes as unsigned values).
TEST(TextHashTable, GrowsAtTheThresholdAndKeepsStorageOrder) {
  TextHashTable table = TextTable();
  const char* keys[] = {"beta", "zeta", "omega", "kappa", "\xCE\xC4", "lambda", "rho", "chi", "psi"};
  // The eight keys fit in the default 11 buckets; the ninth grows the table to 23. In these tests
  // each growth goes from n to 2n + 1 buckets: 11 to 23 to 47, and 0 to 1 to 3.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(table.Set(keys[i], "v"), 0);
  EXPECT_EQ(table.Capacity(), 11);
  EXPECT_EQ(KeysOf(table), TextItems({"omega", "beta", "kappa", "\xCE\xC4", "chi", "rho", "lambda", "zeta"}));

  ASSERT_EQ(table.Set(keys[8], "v"), 0);
  EXPECT_EQ(table.Capacity(), 23);
  EXPECT_EQ(KeysOf(table),
            TextItems({"\xCE\xC4", "beta", "omega", "psi", "rho", "chi", "zeta", "lambda", "kappa"}));

  // Nine plus these eight make 17 keys in 23 buckets, still no growth; the eighteenth, k8, grows
  // the table to 47.
  for (int i = 0; i < 8; ++i) table.Set("k" + std::to_string(i), "v");
  EXPECT_EQ(table.Capacity(), 23);
  table.Set("k8", "v");
  EXPECT_EQ(table.Capacity(), 47);
  EXPECT_EQ(KeysOf(table), TextItems({"\xCE\xC4", "chi", "beta", "psi", "omega", "lambda", "kappa", "zeta", "k0",
                                      "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "rho"}));
  // After two regrowths that moved every key to a new bucket, each is still found.
  for (const char* key : keys) EXPECT_EQ(table.GetText(key), "v") << key;
}

TEST(TextHashTable, BucketIsTheHashWithoutItsSignBit) {
  // "zzzzzzzz" hashes to -1910022912: bucket 2 of 7 once the sign bit is
  // cleared; "negative" goes to bucket 1, "hashtable" to 6.
  TextHashTable texts = TextTable(7);
  for (const char* key : {"hashtable", "zzzzzzzz", "negative"}) texts.Set(key, "");
  EXPECT_EQ(KeysOf(texts), TextItems({"negative", "zzzzzzzz", "hashtable"}));

  // An integer is its own hash: -2 lands in bucket 0 of 7, before 1.
  TextHashTable integers;
  ASSERT_TRUE(integers.Create(ItemKind::kInteger, ItemKind::kInteger, 7));
  // -2 and 0 both fall in bucket 0; -2, set last, is listed first.
  for (int32_t key : {0, 1, -2}) integers.Set(key, key * 10);
  EXPECT_EQ(KeysOf(integers), (Items{int32_t{-2}, int32_t{0}, int32_t{1}}));
  EXPECT_EQ(integers.Get(-2), Item(int32_t{-20}));
}

TEST(TextHashTable, KeysAndValuesOfEveryKind) {
  const text::ByteArray blob = {0, 1, 0, 255};
  struct Case {
    ItemKind key_kind, value_kind;
    Item key, value, other_value;
  } cases[] = {
      {ItemKind::kInteger, ItemKind::kInteger, int32_t{-7}, int32_t{INT32_MIN}, int32_t{0}},
      {ItemKind::kInteger, ItemKind::kText, int32_t{42}, text::Text("\xD6\xD0"), text::Text("")},
      {ItemKind::kText, ItemKind::kBytes, text::Text(""), blob, text::ByteArray()},
      {ItemKind::kBytes, ItemKind::kInteger, blob, int32_t{5}, int32_t{6}},
      {ItemKind::kBytes, ItemKind::kBytes, text::ByteArray(), text::ByteArray(), blob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.key_kind) << "->" << static_cast<int>(c.value_kind));
    TextHashTable table;
    ASSERT_TRUE(table.Create(c.key_kind, c.value_kind));
    // Before any Set, Get answers the empty item of the value kind. The cases include empty texts
    // and byte arrays as keys and values, and INT32_MIN as a value.
    EXPECT_EQ(table.Get(c.key), EmptyItem(c.value_kind));
    EXPECT_EQ(table.Set(c.key, c.value), 0);
    EXPECT_EQ(table.Get(c.key), c.value);
    EXPECT_TRUE(table.ContainsKey(c.key));
    EXPECT_TRUE(table.ContainsValue(c.value));
    // ContainsValue compares whole values, so another value of the same kind is not found.
    EXPECT_FALSE(table.ContainsValue(c.other_value));
    Items values;
    EXPECT_EQ(table.Values(&values), 1);
    EXPECT_EQ(values, Items{c.value});
    EXPECT_EQ(table.Set(c.key, c.other_value), 1);
    EXPECT_EQ(table.Get(c.key), c.other_value);
    EXPECT_TRUE(table.Remove(c.key));
    EXPECT_FALSE(table.ContainsKey(c.key));
    EXPECT_EQ(table.Count(), 0);
  }
}

TEST(TextHashTable, ByteArrayKeysDifferingOnlyInLengthAreDistinct) {
  TextHashTable table;
  ASSERT_TRUE(table.Create(ItemKind::kBytes, ItemKind::kInteger));
  // {0} and {0, 0} both hash to 0.
  table.Set(text::ByteArray{0}, 1);
  table.Set(text::ByteArray{0, 0}, 2);
  // The empty array is a third key, so key equality counts the length as well as the bytes.
  table.Set(text::ByteArray{}, 3);
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(table.Get(text::ByteArray{0, 0}), Item(int32_t{2}));
}

TEST(TextHashTable, ItemsOfTheWrongKindAreRefused) {
  TextHashTable table = TextTable();
  // A key or value of the wrong kind makes Set refuse with -1 and store nothing.
  EXPECT_EQ(table.Set(1, "x"sv), -1);
  EXPECT_EQ(table.Set("k"sv, text::ByteArray{1}), -1);
  EXPECT_EQ(table.Count(), 0);
  // The text key "1" is not the integer 1, so lookups by the integer find nothing and removing it
  // leaves the count at 1.
  table.Set("1", "x");
  EXPECT_EQ(table.Get(1), Item(text::Text()));
  EXPECT_FALSE(table.ContainsKey(1));
  EXPECT_FALSE(table.ContainsValue(text::ByteArray{'x'}));
  EXPECT_FALSE(table.Remove(1));
  EXPECT_EQ(table.Count(), 1);

  TextHashTable bytes_valued;
  ASSERT_TRUE(bytes_valued.Create(ItemKind::kText, ItemKind::kBytes));
  bytes_valued.Set("k"sv, text::ByteArray{'v'});
  // GetText on a bytes-valued table answers an empty text even though the key exists.
  EXPECT_EQ(bytes_valued.GetText("k"), "");
}

TEST(TextHashTable, ATextEndsAtItsFirstZeroByte) {
  TextHashTable table = TextTable();
  EXPECT_EQ(table.Set("key\0tail"sv, "value\0tail"sv), 0);
  // Both the key and the value were cut at their zero byte, so this Set names the same key and
  // returns 1, a replace.
  EXPECT_EQ(table.Set("key", "value"), 1);
  EXPECT_EQ(table.GetText("key\0other"sv), "value");
  EXPECT_EQ(KeysOf(table), TextItems({"key"}));
}

TEST(TextHashTable, RemoveAndClearKeepTheCapacity) {
  TextHashTable table = TextTable();
  // Values grow by 40 bytes per key, up to 760, so k4 holds 160 bytes.
  for (int i = 0; i < 20; ++i) table.Set("k" + std::to_string(i), std::string(i * 40, 'v'));
  int32_t capacity = table.Capacity();
  EXPECT_TRUE(table.Remove("k3"sv));
  EXPECT_FALSE(table.Remove("k3"sv));
  EXPECT_EQ(table.Count(), 19);
  EXPECT_EQ(table.GetText("k4"), std::string(160, 'v'));
  EXPECT_EQ(table.Capacity(), capacity);

  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Capacity(), capacity);
  EXPECT_TRUE(KeysOf(table).empty());
  EXPECT_EQ(table.GetText("k4"), "");
  // Reuses the released pieces.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(table.Set("k" + std::to_string(i), "again"), 0);
  EXPECT_EQ(table.Capacity(), capacity);
  EXPECT_EQ(table.GetText("k19"), "again");
}

TEST(TextHashTable, LargeValuesLiveInTheArenaToo) {
  TextHashTable table = TextTable();
  const std::string big(1 << 20, 'x');
  // Five values of just over 1 MiB each; replacing one with a small value and removing another
  // must leave the rest intact.
  for (int i = 0; i < 5; ++i) table.Set("k" + std::to_string(i), big + std::to_string(i));
  table.Set("k2", "small");
  EXPECT_TRUE(table.Remove("k3"sv));
  EXPECT_EQ(table.GetText("k4"), big + "4");
  EXPECT_EQ(table.GetText("k2"), "small");
}

TEST(TextHashTable, FailedCreateKeepsTheOldStorage) {
  TextHashTable table = TextTable();
  table.Set("a", "x");
  // Refused: a negative capacity, a load factor of 0, one just below 1e-7, a negative one, NaN,
  // and an unknown kind 4. The old entry survives each refusal and the table still takes new keys.
  EXPECT_FALSE(table.Create(ItemKind::kText, ItemKind::kText, -1));
  EXPECT_FALSE(table.Create(ItemKind::kText, ItemKind::kText, 11, 0.0f));
  // The float nearest 1e-7 lies just above it; the one below it is refused.
  EXPECT_FALSE(table.Create(ItemKind::kText, ItemKind::kText, 11, std::nextafter(0.0000001f, 0.0f)));
  EXPECT_FALSE(table.Create(ItemKind::kText, ItemKind::kText, 11, -1.0f));
  EXPECT_FALSE(table.Create(ItemKind::kText, ItemKind::kText, 11, std::nanf("")));
  EXPECT_FALSE(table.Create(static_cast<ItemKind>(4), ItemKind::kText));
  EXPECT_EQ(table.GetText("a"), "x");
  EXPECT_EQ(table.Set("b", "y"), 0);
  EXPECT_EQ(table.Count(), 2);

  // A successful Create replaces the storage: no entries, and exactly the asked-for 3 buckets.
  EXPECT_TRUE(table.Create(ItemKind::kInteger, ItemKind::kInteger, 3, 2.0f));
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(table.Capacity(), 3);
  // The float nearest 1e-7 is the smallest load factor shown to be accepted.
  EXPECT_TRUE(table.Create(ItemKind::kText, ItemKind::kText, 11, 0.0000001f));
}

TEST(TextHashTable, CapacityZeroFindsNothingAndGrowsOnFirstSet) {
  TextHashTable table = TextTable(0);
  EXPECT_EQ(table.Capacity(), 0);
  EXPECT_EQ(table.GetText("a"), "");
  EXPECT_FALSE(table.ContainsKey("a"sv));
  EXPECT_FALSE(table.Remove("a"sv));
  EXPECT_TRUE(KeysOf(table).empty());
  table.Clear();
  // With no buckets and no entries the block is the 16-byte header alone.
  EXPECT_EQ(table.ToBytes().size(), 16u);

  EXPECT_EQ(table.Set("a", "x"), 0);
  EXPECT_EQ(table.Capacity(), 1);
  EXPECT_EQ(table.Set("b", "y"), 0);
  EXPECT_EQ(table.Capacity(), 3);
  EXPECT_EQ(table.GetText("a"), "x");
  EXPECT_EQ(table.GetText("b"), "y");
}

TEST(TextHashTable, HugeLoadFactorNeverGrows) {
  TextHashTable table;
  // With an infinite load factor the count never passes the threshold, so 100 keys share 2 buckets
  // and are all still found.
  ASSERT_TRUE(table.Create(ItemKind::kInteger, ItemKind::kInteger, 2, std::numeric_limits<float>::infinity()));
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(table.Set(i, i), 0);
  EXPECT_EQ(table.Capacity(), 2);
  EXPECT_EQ(table.Get(77), Item(int32_t{77}));
}

TEST(TextHashTable, CopiesShareStorageUntilTheLastGoes) {
  TextHashTable first = TextTable();
  TextHashTable second = first;
  // Both copies see each other's Sets because they share one storage.
  first.Set("a", "x");
  EXPECT_EQ(second.GetText("a"), "x");
  second.Set("b", "y");
  EXPECT_EQ(first.Count(), 2);

  TableStorage* handle = nullptr;
  // Any interface id, empty or not, yields the same storage, and asking the storage itself returns
  // itself.
  ASSERT_TRUE(first.QueryInterface(InterfaceId{{1, 2, 3}}, &handle));
  TableStorage* same = nullptr;
  ASSERT_TRUE(second.QueryInterface(InterfaceId{}, &same));
  EXPECT_EQ(handle, same);
  TableStorage* asked = nullptr;
  EXPECT_TRUE(handle->QueryInterface(InterfaceId{{9}}, &asked));
  EXPECT_EQ(asked, handle);
  // AddRef answering 3 means the count was 2, one per table, so the QueryInterface calls above
  // left it unchanged.
  EXPECT_EQ(handle->AddRef(), 3);
  EXPECT_EQ(handle->Release(), 2);

  // Free drops only first's reference, and second keeps the data.
  first.Free();
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(second.GetText("b"), "y");
  first = second;
  EXPECT_EQ(handle->AddRef(), 3);
  EXPECT_EQ(handle->Release(), 2);

  // A table made anew no longer shares.
  ASSERT_TRUE(first.Create(ItemKind::kText, ItemKind::kText));
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(second.Count(), 2);
  EXPECT_EQ(handle->AddRef(), 2);
  EXPECT_EQ(handle->Release(), 1);
}

TEST(TextHashTable, CopiesMayBeDroppedOnManyThreads) {
  TextHashTable table = TextTable();
  for (int i = 0; i < 1000; ++i) table.Set(std::to_string(i), "v");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread owns a copy and makes and drops 10000 more, while the main thread frees its own,
    // so the shared count changes from several threads at once.
    threads.emplace_back([copy = table]() mutable {
      for (int i = 0; i < 10000; ++i) {
        TextHashTable inner = copy;
        (void)inner;
      }
    });
  }
  table.Free();
  for (auto& thread : threads) thread.join();
}

#ifndef _WIN32  // the limit is an address-space rlimit
// Under a small address-space limit the arena runs out of memory: the
// operations that needed it fail and the table stays whole. Runs in a child
// process so the limit binds nothing else.
void ExhaustTheArena() {
  // 96 values of 1 MiB give a block of about 96 MiB, built in an inner scope so the source table
  // is gone before the limit is set.
  const std::string value(1 << 20, 'v');
  text::ByteArray too_big;
  {
    TextHashTable source = TextTable();
    for (int i = 0; i < 96; ++i) source.Set(std::to_string(i), value);
    too_big = source.ToBytes();
  }
  TextHashTable table = TextTable();
  table.Set("kept", "value");
  struct rlimit limit {};
  getrlimit(RLIMIT_AS, &limit);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  // The limit is the current size in pages times 4096 plus 64 MiB; for example, 50000 pages give
  // about 205 MB plus 64 MiB of headroom.
  limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (64 << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);

  // Each step below exits with its own code when it goes wrong, so the failing step can be read
  // from the exit code; 0 means all held.
  if (table.Create(ItemKind::kText, ItemKind::kText, INT32_MAX)) std::exit(3);
  // Loading the 96 MiB block needs more than the 64 MiB headroom, so it must fail.
  if (table.LoadFromBytes(too_big)) std::exit(4);
  int32_t added = 0;
  const std::string key = "k";
  while (table.Set(key + std::to_string(added), value) == 0) ++added;
  // At least one and at most 64 values of 1 MiB fit in the headroom, and the count also includes
  // kept.
  if (added == 0 || added > 64 || table.Count() != added + 1) std::exit(5);
  // Once memory is gone, replacing kept with a large value must fail and keep the old value.
  if (table.Set("kept", value) != -1 || table.GetText("kept") != "value") std::exit(6);
  // Removing k0 gives back a 1 MiB piece, so a new value of that size fits again.
  if (!table.Remove("k0"sv) || table.Set("after", value) != 0) std::exit(7);
  std::exit(0);
}

#if defined(__SANITIZE_ADDRESS__)
// Set by GCC's address sanitizer flag, or by Clang's __has_feature check below.
#define QXTXT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXTXT_ADDRESS_SANITIZER 1
#endif
#endif

TEST(TextHashTableDeathTest, RunningOutOfMemoryFailsTheOperation) {
#ifdef QXTXT_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  // The death test runs ExhaustTheArena in a child process, and only an exit code of 0 counts as a
  // pass.
  EXPECT_EXIT(ExhaustTheArena(), testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace hashtable
