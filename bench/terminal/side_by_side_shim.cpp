// Loaded (LD_PRELOAD) into a plain Qt 5 serial terminal for bench/terminal/side_by_side.sh: it
// presses the terminal's Open button once the window is up, measures its GUI thread's CPU time
// from then on for SIDE_BY_SIDE_SECONDS, writes the text its output views show to
// SIDE_BY_SIDE_OUT (first line: the CPU seconds) and quits. A pseudo-terminal has no modem
// lines, so their requests are answered here as a serial port would (the terminal closes a port
// whose lines it cannot set). Built by the script, not by CMake.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cstdarg>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace {
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void Start() {
  const int seconds = qEnvironmentVariableIntValue("SIDE_BY_SIDE_SECONDS");
  const QString out = qEnvironmentVariable("SIDE_BY_SIDE_OUT");
  QTimer::singleShot(1000, [seconds, out] {
    bool opened = false;
    for (QWidget* w : QApplication::allWidgets()) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (button && button->objectName() == QLatin1String("m_bt_open")) {
        button->click();
        opened = true;
      }
    }
    if (!opened) qWarning("side_by_side: no Open button found");
    const double cpu0 = ThreadCpuSeconds();
    QTimer::singleShot(seconds * 1000, [cpu0, out] {
      const double cpu = ThreadCpuSeconds() - cpu0;
      QFile file(out);
      if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(cpu, 'f', 3) + "\n");
        for (QWidget* w : QApplication::allWidgets()) {
          if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) file.write(plain->toPlainText().toLatin1() + "\n");
          if (auto* rich = qobject_cast<QTextEdit*>(w)) file.write(rich->toPlainText().toLatin1() + "\n");
        }
      }
      QCoreApplication::quit();
    });
  });
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC) {
    if (request == TIOCMGET && arg) *static_cast<int*>(arg) = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
    return 0;
  }
  using Ioctl = int (*)(int, unsigned long, void*);
  static const auto real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  return real(fd, request, arg);
}
