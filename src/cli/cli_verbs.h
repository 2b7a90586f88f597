#pragma once
// The des and firmware verbs of quillon-cli.
#include <string>
#include <vector>

#include "cli/cli_options.h"

class ReaderSession;

// Exit status when the reader's device vanished during the run.
inline constexpr int kExitDisconnected = 4;
// After an exchange: a vanished device ends the verb with "Reader disconnected." on standard
// error and kExitDisconnected (the reader is only freed; no reset can reach it). 0 otherwise.
int Disconnected(ReaderSession& session);

// des encrypt KEY DATA | des decrypt KEY DATA | des strength KEY
int RunDesVerb(const std::vector<std::string>& args);
// firmware FILE.efw [--pin PIN] [--eeprom]; the password comes from the terminal or stdin.
int RunFirmwareVerb(const CliOptions& options);
