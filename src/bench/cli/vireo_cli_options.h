#pragma once
// The command line of vireo-cli, parsed and validated without touching a port.
#include <string>
#include <vector>

#include "bench/vireo_logic.h"

namespace vireo {

struct CliRequest {
  int port = 1;
  int baud = 9600;
  int address = 32;
  std::string command;
  bool collision = false;
  Addressing mode = Addressing::NoAddress;
  BlockRequest block;          // read, read-single, write, write-single
  unsigned first = 0, second = 0;  // set-state, set-address
  int seconds = 0;             // listen
  bool help = false;
};

struct CliParse {
  bool ok = false;
  CliRequest request;
  std::string error;  // for the user: a form message or a usage problem
};

CliParse ParseCliArguments(const std::vector<std::string>& args);
const char* CliUsage();

}  // namespace vireo
