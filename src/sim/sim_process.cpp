/*
 * Routes SIGINT, SIGTERM and SIGHUP to one handler and, on request, has the kernel send SIGTERM
 * when the parent ends.
 */
#include "sim/sim_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sim {

bool InstallStopSignals(void (*onSignal)(int), bool exitWithParent) {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  if (exitWithParent) {
    // A parent gone before prctl would never send the signal.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return false;  // the parent ended before we asked
  }
  return true;
}

}  // namespace sim
