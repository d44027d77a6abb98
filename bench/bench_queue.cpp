// The message queue carries every pen sample and tick: its cost per message, beside a plain
// deque under a mutex as the floor.
#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>

#include "platform/MessageQueue.h"

static void BM_QueuePostTake(benchmark::State& state) {
  plat::MessageQueue q;
  plat::Message m;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) q.Post(plat::Message{1, 0x200, 0, i, nullptr});
    while (q.TryTake(m)) benchmark::DoNotOptimize(m.l);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_QueuePostTake);

static void BM_PeerDequeUnderMutex(benchmark::State& state) {
  std::mutex mu;
  std::deque<plat::Message> q;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      std::lock_guard<std::mutex> lock(mu);
      q.push_back(plat::Message{1, 0x200, 0, i, nullptr});
    }
    for (;;) {
      std::lock_guard<std::mutex> lock(mu);
      if (q.empty()) break;
      benchmark::DoNotOptimize(q.front().l);
      q.pop_front();
    }
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PeerDequeUnderMutex);
