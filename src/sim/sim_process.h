#pragma once
// How a simulator program ends: on SIGINT, SIGTERM and SIGHUP, and with its parent if asked.

namespace sim {

// Hands SIGINT, SIGTERM and SIGHUP to `onSignal`; with `exitWithParent` the process also gets
// SIGTERM when its parent ends. False when the parent has already ended (nothing to serve).
bool InstallStopSignals(void (*onSignal)(int), bool exitWithParent);

}  // namespace sim
