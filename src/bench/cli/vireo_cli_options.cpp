/*
 * Turns vireo-cli's arguments into a CliRequest without opening any port, and supplies the usage
 * text. ParseCliArguments makes one pass in which options and their values are consumed and every
 * other word is collected. The first word becomes the command and the rest its parameters. Option
 * combinations are then checked against the command, and parameters go through the shared checks
 * (FieldNumber, CheckStati and the Check block functions), so the limits match the form's. A
 * failure returns ok false with a message; success sets ok and fills only the fields that command
 * uses.
 */
#include "vireo_cli_options.h"

#include <cctype>

namespace vireo {

// The exit statuses listed here are the ones main and ExitCode produce.
const char* CliUsage() {
  return "Usage: vireo-cli [--port comN] [--baud RATE] [--address N] COMMAND [ARGS]\n"
         "Commands for the bench reader:\n"
         "  state                                   print the reader's states\n"
         "  set-state ST1 ST2                       ST1 0..3, ST2 0..15\n"
         "  inventory [--collision]                 one inventory; one identifier per line\n"
         "  read FIRST NUM [--code UID|--selected]  blocks FIRST..FIRST+NUM, one per line\n"
         "  read-single BLOCK [--code UID|--selected]\n"
         "  write FIRST NUM BLOCK... [--code UID|--selected]   NUM+1 blocks of 8 hex digits\n"
         "  write-single BLOCK DATA [--code UID|--selected]\n"
         "  set-address ADDRESS BAUD-INDEX          0..32; 0=2400 1=4800 2=9600 3=19200 4=38400\n"
         "  continuous                              switch continuous read on\n"
         "  exit-continuous                         switch it off (\"DD\")\n"
         "  listen SECONDS                          print what the reader sends by itself\n"
         "Options: --port comN or N (default com1), --baud 1200..38400 (default 9600),\n"
         "--address 0..32 (default 32), --help.\n"
         "Exit status: 0 answered, 3 no answer in time, 4 answer failed its check,\n"
         "1 bad arguments, 2 the port does not open.\n";
}

namespace {

// Builds a failed parse: ok stays false and the request keeps its defaults.
CliParse Fail(std::string error) {
  CliParse p;
  p.error = std::move(error);
  return p;
}

}  // namespace

CliParse ParseCliArguments(const std::vector<std::string>& args) {
  CliParse result;
  CliRequest& r = result.request;
  std::vector<std::string> words;
  bool haveCode = false;
  std::string code;
  // Options may appear anywhere, before or after the command word.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as this option's value by advancing i. At the end of the list it
    // returns false and i does not move.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // --help returns at once even when later words are bad, but options before it are already
    // checked: "--baud 5 --help" fails on the rate.
    if (a == "--help" || a == "-h") {
      r.help = true;
      result.ok = true;
      return result;
    } else if (a == "--port") {
      if (!value(v)) return Fail("--port needs a value");
      std::string digits = v;
      // Accepts "com5", "COM5" or "5". The prefix is stripped only when something follows it, and
      // "Com5" is not stripped.
      if (digits.size() > 3 && (digits.compare(0, 3, "com") == 0 || digits.compare(0, 3, "COM") == 0)) {
        digits = digits.substr(3);
      }
      const auto n = FieldNumber(digits, 1, 100);
      if (!n) return Fail(std::string(kMsgPortMissing));
      r.port = static_cast<int>(*n);
    } else if (a == "--baud") {
      if (!value(v)) return Fail("--baud needs a value");
      bool known = false;
      // The value must equal one of the kBaudRates strings exactly, so "09600" is refused.
      for (const char* rate : kBaudRates) known |= v == rate;
      if (!known) return Fail("unsupported baud rate '" + v + "' (1200 2400 4800 9600 19200 38400)");
      r.baud = std::stoi(v);
    } else if (a == "--address") {
      if (!value(v)) return Fail("--address needs a value");
      const auto n = FieldNumber(v, 0, 32);
      if (!n) return Fail(std::string(kMsgValore));
      r.address = static_cast<int>(*n);
    } else if (a == "--code") {
      if (!value(code)) return Fail("--code needs a value");
      haveCode = true;
      r.mode = Addressing::Addressed;
    } else if (a == "--selected") {
      r.mode = Addressing::Selected;
    } else if (a == "--collision") {
      r.collision = true;
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
      return Fail("unknown option '" + a + "'");
    } else {
      words.push_back(a);
    }
  }
  if (haveCode && r.mode == Addressing::Selected) return Fail("--code and --selected exclude each other");
  if (words.empty()) return Fail("no command");
  r.command = words.front();
  // Holds the command's parameters: "read 0 3" gives {"0", "3"}.
  const std::vector<std::string> p(words.begin() + 1, words.end());
  const bool blockCommand = r.command == "read" || r.command == "read-single" || r.command == "write" ||
                            r.command == "write-single";
  // Only the four block commands take an addressing mode, so "state --selected" fails here.
  if (!blockCommand && r.mode != Addressing::NoAddress) return Fail("--code and --selected are for block commands");
  if (r.collision && r.command != "inventory") return Fail("--collision is for inventory");
  auto count = [&](size_t n) { return p.size() == n; };
  // Turns a block check into the final result. A check without a request fails with its message;
  // otherwise its BlockRequest is stored and the parse ends successfully.
  auto take = [&](const Checked& c) {
    if (!c.request) return Fail(c.message);
    r.block = *c.request;
    result.ok = true;
    return result;
  };

  if (r.command == "state" || r.command == "inventory" || r.command == "continuous" || r.command == "exit-continuous") {
    if (!count(0)) return Fail(r.command + " takes no arguments");
  } else if (r.command == "set-state") {
    if (!count(2)) return Fail("set-state takes ST1 ST2");
    // CheckStati validates the pair, and the usage gives 0..3 and 0..15. On success the values go
    // to first and second.
    const auto s = CheckStati(p[0], p[1]);
    if (!s) return Fail(std::string(kMsgValore));
    r.first = s->first;
    r.second = s->second;
  } else if (r.command == "read") {
    if (!count(2)) return Fail("read takes FIRST NUM");
    return take(CheckReadMultiple(p[0], p[1], r.mode, code));
  } else if (r.command == "read-single") {
    if (!count(1)) return Fail("read-single takes BLOCK");
    return take(CheckReadSingle(p[0], r.mode, code));
  } else if (r.command == "write") {
    // Only FIRST and NUM are required here; matching the number of blocks against NUM is left to
    // CheckWriteMultiple.
    if (p.size() < 2) return Fail("write takes FIRST NUM BLOCK...");
    const std::vector<std::string> blocks(p.begin() + 2, p.end());
    // The last block given plays the form's "Block String" field.
    return take(CheckWriteMultiple(p[0], p[1], blocks, blocks.empty() ? std::string() : blocks.back(), r.mode, code));
  } else if (r.command == "write-single") {
    if (!count(2)) return Fail("write-single takes BLOCK DATA");
    return take(CheckWriteSingle(p[0], p[1], r.mode, code));
  } else if (r.command == "set-address") {
    if (!count(2)) return Fail("set-address takes ADDRESS BAUD-INDEX");
    // The address range is 0..32 and the baud index range is 0..4, with the index meanings given
    // in the usage text.
    const auto add = FieldNumber(p[0], 0, 32);
    const auto baud = FieldNumber(p[1], 0, 4);
    if (!add || !baud) return Fail(std::string(kMsgValore));
    r.first = *add;
    r.second = *baud;
  } else if (r.command == "listen") {
    if (!count(1)) return Fail("listen takes SECONDS");
    // The cap of 86400 seconds keeps main's SECONDS * 1000 within int: 86,400,000 milliseconds.
    const auto s = FieldNumber(p[0], 0, 86400);
    if (!s) return Fail("listen takes a number of seconds");
    r.seconds = static_cast<int>(*s);
  } else {
    return Fail("unknown command '" + r.command + "'");
  }
  // Reached by commands whose arguments were validated in place above.
  result.ok = true;
  return result;
}

}  // namespace vireo
