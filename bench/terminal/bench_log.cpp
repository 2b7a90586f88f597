// Cost of one log entry when the log already holds N entries, for the document alone and for
// the document with the view. The goal: flat, the cost at 100,000 within twice that at 1,000.
//
//   bench_log --memory [LIMIT]   resident memory of log and view after 100k, 500k and 1M entries,
//                                with the log limit LIMIT (default: the terminal's default)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "terminal/terminal_log.h"
#include "terminal/terminal_log_view.h"

namespace {
const std::string kAnswer = "3A5C8101";

void FillLog(TerminalLog& log, int64_t entries) {
  for (int64_t i = 0; i < entries; ++i) {
    if (i % 10 == 0) log.SetPendingRemark("(card)");
    log.LogAnswer(kAnswer, false, ColourBlack);
  }
}

// 100 entries appended to a log that already holds state.range(0) entries.
void BM_DocumentAppend(benchmark::State& state) {
  TerminalLog log;
  FillLog(log, state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) log.LogAnswer(kAnswer, false, ColourBlack);
    state.PauseTiming();
    // Keep the size where it was measured: start again from a log of the same length.
    if (log.Document().size() > static_cast<size_t>(2 * (state.range(0) + 1000) * 40)) {
      log.ClearLog();
      FillLog(log, state.range(0));
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

// The same with the view: each entry rendered and shown as the terminal does.
void BM_ViewAppend(benchmark::State& state) {
  TerminalLog log;
  CTerminalLogView view;
  view.resize(300, 400);
  view.show();
  FillLog(log, state.range(0));
  view.Render(log);
  QApplication::processEvents();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      log.LogAnswer(kAnswer, false, ColourBlack);
      view.Render(log);
    }
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK(BM_DocumentAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Few iterations, so that the log stays near its nominal size while measured.
BENCHMARK(BM_ViewAppend)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace {
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> value) return value;
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Entries arrive as a continuous read brings them; the view is updated every 100 entries, as a
// poll tick would.
int MemoryRun(size_t limit) {
  TerminalLog log;
  log.SetLimit(limit);
  CTerminalLogView view;
  view.resize(300, 400);
  view.show();
  QApplication::processEvents();
  std::printf("log limit %zu; resident at start %ld KiB\n", limit, ResidentKiB());
  const auto start = std::chrono::steady_clock::now();
  for (int64_t i = 1; i <= 1000000; ++i) {
    if (i % 10 == 0) log.SetPendingRemark("(card)");
    log.LogAnswer(kAnswer, false, ColourBlack);
    if (i % 100 == 0) {
      view.Render(log);
      QApplication::processEvents();
    }
    if (i == 100000 || i == 500000 || i == 1000000) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%7lld entries: resident %ld KiB, %zu kept, %llu dropped, document %zu bytes, %.1f s\n",
                  static_cast<long long>(i), ResidentKiB(), log.EntryCount(),
                  static_cast<unsigned long long>(log.DroppedEntries()), log.Document().size(), s);
      std::fflush(stdout);
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) {
    return MemoryRun(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultLogLimit);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
