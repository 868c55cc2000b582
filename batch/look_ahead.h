// Lookups in tables far larger than the cache, a run of them at a time:
// each one's loads from memory start while the ones before it are done, as
// done one after the other each would wait on memory in turn.
//
// LookAhead takes items from `next` (which fills the one it is given and
// tells whether there was one) and hands each to `fetch` as it comes (to
// start its first load: __builtin_prefetch), to `midway` half the ring later
// (to start a load that the first one made known), and to `finish` when it
// leaves the ring, in the order they came. An item stays in its place in the
// ring until finished.
//
// Contract: a function template; the callbacks run on the caller's thread.
#pragma once

#include <cstddef>

namespace batch {

template <typename Item, typename Next, typename Fetch, typename Midway, typename Finish>
void LookAhead(const Next& next, const Fetch& fetch, const Midway& midway, const Finish& finish) {
  constexpr size_t kRing = 16;
  Item ring[kRing];
  size_t taken = 0, done = 0;
  for (bool more = true; more || done < taken;) {
    if (taken - done == kRing || !more) {
      finish(ring[done++ % kRing]);
      continue;
    }
    Item& item = ring[taken % kRing];
    if (!(more = next(item))) continue;
    fetch(item);
    ++taken;
    if (taken - done > kRing / 2) midway(ring[(taken - kRing / 2 - 1) % kRing]);
  }
}

}  // namespace batch
