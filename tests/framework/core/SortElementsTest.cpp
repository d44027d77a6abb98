#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "framework/core/SortElements.h"

namespace {

int32_t CompareU64(const void* a, const void* b, void*) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// 12-byte records keyed by their first word; the rest tells equal keys apart.
struct Record {
  uint32_t key;
  uint32_t serial;
  uint32_t check;
};
static_assert(sizeof(Record) == 12);

int32_t CompareRecords(const void* a, const void* b, void* context) {
  ++*static_cast<uint64_t*>(context);
  const auto* x = static_cast<const Record*>(a);
  const auto* y = static_cast<const Record*>(b);
  return x->key < y->key ? -1 : (x->key > y->key ? 1 : 0);
}

// Odd sizes exercise the byte tail of the swap.
int32_t CompareFirstByte(const void* a, const void* b, void*) {
  return *static_cast<const uint8_t*>(a) - *static_cast<const uint8_t*>(b);
}

std::vector<uint64_t> RandomKeys(size_t n, uint64_t range, uint32_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint64_t> v(n);
  for (uint64_t& x : v) x = range == 0 ? rng() : rng() % range;
  return v;
}

TEST(SortElements, AgreesWithStdSort) {
  struct Case {
    size_t n;
    uint64_t range;  // 0: full 64-bit keys
  } cases[] = {{0, 0},    {1, 0},    {2, 0},      {3, 2},      {17, 0},
               {1000, 0}, {1000, 3}, {100000, 0}, {100000, 7}, {100000, 1}};
  for (const Case& c : cases) {
    std::vector<uint64_t> keys = RandomKeys(c.n, c.range, static_cast<uint32_t>(c.n + c.range));
    std::vector<uint64_t> want = keys;
    std::sort(want.begin(), want.end());
    SortElements(keys.data(), keys.size(), 8, &CompareU64, nullptr);
    EXPECT_EQ(keys, want) << c.n << " keys in range " << c.range;
  }
}

TEST(SortElements, SortedAndReversedInput) {
  std::vector<uint64_t> up(5000), down(5000);
  for (size_t i = 0; i < up.size(); ++i) {
    up[i] = i;
    down[i] = up.size() - i;
  }
  std::vector<uint64_t> wantDown = down;
  std::sort(wantDown.begin(), wantDown.end());
  std::vector<uint64_t> wantUp = up;
  SortPointers(up.data(), up.size(), &CompareU64, nullptr);
  SortPointers(down.data(), down.size(), &CompareU64, nullptr);
  EXPECT_EQ(up, wantUp);
  EXPECT_EQ(down, wantDown);
}

TEST(SortElements, HundredThousandEqualKeysKeepEveryRecord) {
  std::vector<Record> records(100000);
  for (uint32_t i = 0; i < records.size(); ++i) records[i] = {42, i, i * 2654435761u};
  uint64_t compares = 0;
  SortElements(records.data(), records.size(), sizeof(Record), &CompareRecords, &compares);
  std::vector<bool> seen(records.size());
  for (const Record& r : records) {
    ASSERT_EQ(r.key, 42u);
    ASSERT_LT(r.serial, records.size());
    ASSERT_EQ(r.check, r.serial * 2654435761u);
    ASSERT_FALSE(seen[r.serial]);
    seen[r.serial] = true;
  }
}

// Equal keys end in one fixed order: the one the partitioning defines (equal elements go to
// the pivot's left, the left side sorted first), whichever side this sort finishes first.
// Expected orders come from a plain transcription of that recursion.
TEST(SortElements, OrderOfEqualKeysIsFixed) {
  struct Case {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> serials;
  } cases[] = {
      {{3, 1, 3, 2, 1, 3, 2, 1, 3}, {1, 7, 4, 6, 3, 8, 2, 0, 5}},
      {{2, 2, 0, 3, 1, 0, 1, 0, 2, 3, 1, 3, 0, 1, 0, 1, 3, 2, 1, 3,
        1, 0, 1, 3, 1, 1, 0, 0, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 3, 2},
       {27, 21, 12, 2,  26, 5,  7, 14, 22, 6,  25, 28, 4, 29, 24, 31, 10, 35, 13, 20,
        30, 15, 34, 18, 36, 37, 1, 8,  17, 32, 33, 39, 0, 3,  38, 11, 9,  23, 16, 19}},
  };
  for (const Case& c : cases) {
    std::vector<Record> records(c.keys.size());
    for (uint32_t i = 0; i < records.size(); ++i) records[i] = {c.keys[i], i, 0};
    uint64_t compares = 0;
    SortElements(records.data(), records.size(), sizeof(Record), &CompareRecords, &compares);
    std::vector<uint32_t> serials;
    for (const Record& r : records) serials.push_back(r.serial);
    EXPECT_EQ(serials, c.serials);
  }
}

// The partitioning written out plainly: left side by recursion, right side by the loop.
void PlainQuickSort(std::vector<Record>& a, int64_t first, int64_t last) {
  while (first < last) {
    std::swap(a[first], a[(first + last) >> 1]);
    int64_t m = first;
    for (int64_t i = first + 1; i <= last; ++i) {
      if (a[i].key <= a[first].key) std::swap(a[++m], a[i]);
    }
    std::swap(a[first], a[m]);
    PlainQuickSort(a, first, m - 1);
    first = m + 1;
  }
}

TEST(SortElements, SameOrderAsThePlainPartitioning) {
  std::mt19937 rng(99);
  for (uint32_t range : {1u, 2u, 3u, 6u, 50u, 100000u}) {
    for (size_t n : {2u, 5u, 64u, 1500u}) {
      std::vector<Record> records(n);
      for (uint32_t i = 0; i < n; ++i) records[i] = {static_cast<uint32_t>(rng() % range), i, 0};
      std::vector<Record> want = records;
      PlainQuickSort(want, 0, static_cast<int64_t>(n) - 1);
      uint64_t compares = 0;
      SortElements(records.data(), n, sizeof(Record), &CompareRecords, &compares);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(records[i].serial, want[i].serial)
            << "range " << range << " n " << n << " at " << i;
      }
    }
  }
}

// An input on which every partition puts all but the pivot on its left. Sorted on a thread
// with a small stack: recursing into that side each time would need thousands of frames.
struct WorstCase {
  std::vector<uint64_t> keys;
  static void* Sort(void* self) {
    auto* w = static_cast<WorstCase*>(self);
    SortPointers(w->keys.data(), w->keys.size(), &CompareU64, nullptr);
    return nullptr;
  }
};

TEST(SortElements, DepthStaysSmallOnAWorstCaseInput) {
  const int64_t n = 6000;
  // Replay the partitioning, handing the largest key left to whatever lands on the pivot.
  std::vector<int64_t> origin(n);
  for (int64_t i = 0; i < n; ++i) origin[i] = i;
  WorstCase w;
  w.keys.resize(n);
  uint64_t next = n;
  int64_t first = 0, last = n - 1;
  while (first < last) {
    std::swap(origin[first], origin[(first + last) >> 1]);
    w.keys[origin[first]] = next--;
    std::swap(origin[first], origin[last]);
    --last;
  }
  w.keys[origin[first]] = next;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &WorstCase::Sort, &w), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  for (int64_t i = 0; i < n; ++i) ASSERT_EQ(w.keys[i], static_cast<uint64_t>(i + 1));
}

TEST(SortElements, OddElementSizes) {
  for (size_t size : {1u, 3u, 5u, 7u, 9u, 13u}) {
    std::mt19937 rng(static_cast<uint32_t>(size));
    std::vector<uint8_t> bytes(size * 300);
    for (size_t i = 0; i < 300; ++i) {
      bytes[i * size] = static_cast<uint8_t>(rng());
      // The rest of each element mirrors its key so that torn swaps show.
      for (size_t k = 1; k < size; ++k)
        bytes[i * size + k] = static_cast<uint8_t>(bytes[i * size] + k);
    }
    SortElements(bytes.data(), 300, size, &CompareFirstByte, nullptr);
    for (size_t i = 0; i < 300; ++i) {
      if (i > 0) {
        ASSERT_LE(bytes[(i - 1) * size], bytes[i * size]) << size;
      }
      for (size_t k = 1; k < size; ++k) {
        ASSERT_EQ(bytes[i * size + k], static_cast<uint8_t>(bytes[i * size] + k)) << size;
      }
    }
  }
}

TEST(SortElements, CountsOfZeroAndOneLeaveTheArrayAlone) {
  uint64_t one = 99;
  SortElements(&one, 1, 8, &CompareU64, nullptr);
  SortElements(&one, 0, 8, &CompareU64, nullptr);
  SortPointers(&one, 0, &CompareU64, nullptr);
  SortElements(nullptr, 0, 8, &CompareU64, nullptr);
  EXPECT_EQ(one, 99u);
}

}  // namespace
