#pragma once
// The des and firmware verbs of quillon-cli.
#include <string>
#include <vector>

#include "cli/cli_options.h"

// des encrypt KEY DATA | des decrypt KEY DATA | des strength KEY
int RunDesVerb(const std::vector<std::string>& args);
// firmware FILE.efw [--pin PIN] [--eeprom]; the password comes from the terminal or stdin.
int RunFirmwareVerb(const CliOptions& options);
