// Manual benchmark: a simulated reader sends numbered lines at the full line rate of 460800 baud
// while the terminal window polls it (offscreen). Reports lines sent, logged and lost, whether they
// arrived in order, the backlog in the port, the GUI thread's CPU time and its worst latency.
//
//   bench_continuous_read [seconds]      (default 60)
//   bench_continuous_read --quiet [seconds]   the reader open on a quiet line: the GUI thread's
//                                             CPU and wake-ups while the terminal polls
#include <sys/ioctl.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/reader_session.h"
#include "link/reader_link.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/terminal_log_view.h"

namespace {
// Read system calls this thread has made (the kernel's count).
long ThreadReadCalls() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// Context switches of this thread: each one a wake-up after a wait, or a preemption.
long ThreadSwitches() {
  std::ifstream status("/proc/thread-self/status");
  std::string key;
  long total = 0;
  while (status >> key) {
    long value = 0;
    if ((key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") && status >> value) total += value;
  }
  return total;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool quiet = argc > 1 && std::string(argv[1]) == "--quiet";
  const int argSeconds = quiet ? 2 : 1;
  const int seconds = argc > argSeconds ? std::atoi(argv[argSeconds]) : 60;

  QTemporaryDir dir;
  qputenv("COMPORT_DIR", dir.path().toLocal8Bit());
  sim::SimConfig config;
  config.baudRate = 460800;
  config.linkName = "com1";
  config.portDirectory = dir.path().toStdString();
  sim::Simulator simulator(config);
  if (!simulator.Start()) {
    std::fprintf(stderr, "simulator did not start\n");
    return 1;
  }
  ReaderSession session;
  if (session.Open("com1", OpenRequest{}) != OpenResult::Opened) {
    std::fprintf(stderr, "reader did not open\n");
    return 1;
  }
  std::printf("reader open at %d baud, %s\n", session.BaudRate(), session.AsciiMode() ? "ASCII" : "binary");
  SetReadMode(session.Port(), ReadPoll);

  CDialogTerminal terminal(session, [] {}, dir.path().toStdString() + "/Quillon.mac");
  terminal.RefreshCommandList();
  terminal.show();
  terminal.StartPolling();

  if (quiet) {
    const double cpu0 = ThreadCpuSeconds();
    const long switches0 = ThreadSwitches();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double cpu = ThreadCpuSeconds() - cpu0;
    const long switches = ThreadSwitches() - switches0;
    std::printf("quiet line, %d s: GUI thread CPU %.3f s (%.3f%% of one core), %.1f wake-ups a second\n", seconds,
                cpu, 100.0 * cpu / seconds, switches / static_cast<double>(seconds));
    terminal.StopPolling();
    session.Close(0);
    return 0;
  }

  // Numbered lines at the line rate, 10 bytes a line ("%08X\r\n", 46080 bytes a second), from
  // the simulator's writer, which waits for a slow receiver as a line would (so anything lost is
  // lost at the receiver and shows as a gap in the numbers).
  simulator.SetStreaming(true);

  // GUI latency: a 20 ms timer notes how late it fires.
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, worstLate = 0;
  long maxBacklog = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  qint64 secondLate = 0;
  long secondBacklog = 0;
  const bool verbose = std::getenv("BENCH_VERBOSE") != nullptr;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (last != 0) {
      worstLate = std::max(worstLate, now - last - 20);
      secondLate = std::max(secondLate, now - last - 20);
    }
    if (verbose && now / 1000 != last / 1000) {
      std::printf("t=%llds late %lld ms backlog %ld\n", static_cast<long long>(now / 1000),
                  static_cast<long long>(secondLate), secondBacklog);
      secondLate = 0;
      secondBacklog = 0;
    }
    last = now;
    int pending = 0;
    if (session.Port() && ::ioctl(session.Port()->handle.Descriptor(), FIONREAD, &pending) == 0) {
      pending += static_cast<int>(session.Port()->handle.Buffered());  // read, not yet parsed
      maxBacklog = std::max<long>(maxBacklog, pending);
      secondBacklog = std::max<long>(secondBacklog, pending);
    }
  });
  probe.start(20);

  const double cpuStart = ThreadCpuSeconds();
  const long readsStart = ThreadReadCalls();
  QTimer::singleShot(seconds * 1000, [&] { simulator.SetStreaming(false); });
  // Then up to 2 s for the rest to arrive.
  QTimer::singleShot(seconds * 1000 + 2000, &app, &QApplication::quit);
  app.exec();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const long reads = ThreadReadCalls() - readsStart;
  const long sent = static_cast<long>(simulator.StreamLinesSent());

  // Count the numbered lines the log shows, the gaps between them and those out of order (a poll
  // may bring several lines in one entry; each line is a line of the view).
  const std::string& doc = terminal.Engine().log.Document();
  long logged = 0, outOfOrder = 0, lost = 0, expected = 0;
  const QStringList shown = terminal.LogView()->toPlainText().split(QLatin1Char('\n'));
  for (const QString& text : shown) {
    if (text.isEmpty()) continue;
    bool ok = false;
    const long value = text.toLong(&ok, 16);
    if (!ok || value < expected) {
      ++outOfOrder;
    } else {
      lost += value - expected;
    }
    expected = value + 1;
    ++logged;
  }
  lost += std::max(0L, sent - expected);  // lines missing after the last one logged
  std::printf("seconds %d\nlines sent %ld\nlines logged %ld\nlines lost %ld\nout of order %ld\n", seconds, sent,
              logged, lost, outOfOrder);
  std::printf("largest backlog in the port %ld bytes\n", maxBacklog);
  std::printf("GUI thread CPU %.2f s (%.0f%% of one core)\n", cpu, 100.0 * cpu / (seconds + 2));
  std::printf("GUI thread read calls %ld (%.0f a second)\n", reads, reads / static_cast<double>(seconds + 2));
  std::printf("worst timer lateness %lld ms\n", static_cast<long long>(worstLate));
  std::printf("log document %zu bytes, view %d blocks\n", doc.size(), terminal.LogView()->LineCount());
  terminal.StopPolling();
  session.Close(0);
  return lost == 0 && logged == sent && outOfOrder == 0 ? 0 : 2;
}
