// vireo-cli: the bench reader's commands for scripts, on the same link and command code as Vireo.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/cls_comunicazioni.h"
#include "bench/cls_philips.h"
#include "bench/vireo_logic.h"
#include "vireo_cli_options.h"

using namespace vireo;

namespace {

// Maps an exchange result to the process exit status: kEsitoOk gives 0, kEsitoTimeout gives 3, and
// any other result, including a failed check, gives 4. Statuses 1 and 2 come straight from main
// for bad arguments and a port that does not open.
int ExitCode(int esito) {
  switch (esito) {
    case kEsitoOk: return 0;
    case kEsitoTimeout: return 3;
    default: return 4;
  }
}

void Line(const std::string& text) { std::printf("%s\n", text.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  // Drops the program name so that the parser sees only the user's words.
  std::vector<std::string> args(argv + 1, argv + argc);
  const CliParse parsed = ParseCliArguments(args);
  // Parsing runs before QCoreApplication or the link exist, so bad arguments exit with 1 without
  // touching a serial line.
  if (!parsed.ok) {
    std::fprintf(stderr, "vireo-cli: %s (try --help)\n", parsed.error.c_str());
    return 1;
  }
  const CliRequest& r = parsed.request;
  if (r.help) {
    std::fputs(CliUsage(), stdout);
    return 0;
  }

  QCoreApplication app(argc, argv);
  clsComunicazioni link;
  clsPhilips philips(link);
  // Port and settings are set before SetAttivo(true), so the one open uses the requested number
  // and rate; for example, --baud 19200 gives "19200,N,8,1".
  link.SetCommPort(r.port);
  link.SetCommSettings(std::to_string(r.baud) + ",N,8,1");
  link.SetAttivo(true);
  // On a failed open, AnalizzaSeriale probes the number with a separate port object. Result 2
  // selects the in-use message and any other result selects the missing-port message; either way
  // the exit status is 2.
  if (!link.PortOpen()) {
    std::string setting;
    const bool inUse = link.AnalizzaSeriale(r.port, setting) == 2;
    std::fprintf(stderr, "vireo-cli: com%d: %s\n", r.port, std::string(inUse ? kMsgPortInUse : kMsgPortMissing).c_str());
    return 2;
  }

  std::string lastAnswer;
  // Keeps the last answer so that finish can spot a lone NAK. The lambda captures by reference,
  // and lastAnswer lives until main returns.
  QObject::connect(&link, &clsComunicazioni::ComRX, [&](const QByteArray& a) { lastAnswer = a.toStdString(); });
  int exitCode = 0;
  // finish is the end point of every command except listen. It reports on stderr, records the exit
  // code and stops the event loop. A one-byte NAK with an Ok result is reported but still exits 0.
  auto finish = [&](int esito) {
    if (esito == kEsitoOk && lastAnswer.size() == 1 && lastAnswer[0] == NAK) {
      std::fprintf(stderr, "vireo-cli: the reader answered NAK\n");
    }
    if (esito == kEsitoTimeout) std::fprintf(stderr, "vireo-cli: no answer\n");
    if (esito == kEsitoBadCheck) std::fprintf(stderr, "vireo-cli: the answer failed its check\n");
    exitCode = ExitCode(esito);
    QCoreApplication::quit();
  };
  // Adapts finish to commands whose callback carries only a result.
  auto done = [&](int esito) { finish(esito); };
  // Prints each block that AnalizzaBlocchi yields, one per line. It prints nothing when the data
  // is absent or does not parse, and finish runs in every case.
  auto blocks = [&](int esito, const std::optional<std::string>& data) {
    if (data) {
      if (const auto list = AnalizzaBlocchi(*data)) {
        for (const auto& b : *list) Line(b);
      }
    }
    finish(esito);
  };
  // A missing answer becomes the empty string before SingleBlockText sees it.
  auto single = [&](int esito, const std::optional<std::string>& whole) {
    if (const auto b = SingleBlockText(whole.value_or(""))) Line(*b);
    finish(esito);
  };
  const BlockRequest& b = r.block;
  const int t = r.address;

  // Each branch only queues an exchange; nothing is written until exec() starts the event loop.
  if (r.command == "state") {
    philips.ReadState(t, [&](int esito, const std::optional<std::string>& whole) {
      if (const auto s = StatiText(whole.value_or(""))) Line(*s);
      finish(esito);
    });
  } else if (r.command == "set-state") {
    philips.SetStati(t, r.first, r.second, done);
  } else if (r.command == "inventory") {
    auto codes = [&](int esito, const std::optional<std::string>& data) {
      if (data) {
        if (const auto list = AnalizzaCodici(*data)) {
          for (const auto& c : *list) Line(c);
        }
      }
      finish(esito);
    };
    if (r.collision) {
      philips.InventoryCollision(t, codes);
    } else {
      philips.InventoryNOCollision(t, codes);
    }
  } else if (r.command == "read") {
    // The mode comes from --code or --selected, which the parser accepts only on block commands.
    switch (r.mode) {
      case Addressing::NoAddress: philips.ReadBlockNoAddress(t, b.first, b.num, blocks); break;
      case Addressing::Addressed: philips.ReadBlockAddress(t, b.first, b.num, b.code, blocks); break;
      case Addressing::Selected: philips.ReadBlockSelected(t, b.first, b.num, blocks); break;
    }
  } else if (r.command == "read-single") {
    switch (r.mode) {
      case Addressing::NoAddress: philips.ReadSigleBlockNoAddress(t, b.first, single); break;
      case Addressing::Addressed: philips.ReadBSinglelockAddress(t, b.first, b.code, single); break;
      case Addressing::Selected: philips.ReadSingleBlockSelected(t, b.first, single); break;
    }
  } else if (r.command == "write") {
    switch (r.mode) {
      case Addressing::NoAddress: philips.WriteNoAddress(t, b.first, b.num, b.data, done); break;
      case Addressing::Addressed: philips.WriteAddress(t, b.first, b.num, b.data, b.code, done); break;
      case Addressing::Selected: philips.WriteSelected(t, b.first, b.num, b.data, done); break;
    }
  } else if (r.command == "write-single") {
    switch (r.mode) {
      case Addressing::NoAddress: philips.WriteSingleNoAddress(t, b.first, b.data, done); break;
      case Addressing::Addressed: philips.WriteSingleAddress(t, b.first, b.data, b.code, done); break;
      case Addressing::Selected: philips.WriteSingleSelected(t, b.first, b.data, done); break;
    }
  } else if (r.command == "set-address") {
    philips.SetSeriale(t, r.first, r.second, done);
  } else if (r.command == "continuous") {
    philips.ContinuosReadMode(t, done);
  } else if (r.command == "exit-continuous") {
    philips.ExitContinuousRead(t, done);
  } else if (r.command == "listen") {
    QObject::connect(&link, &clsComunicazioni::ComRX, [](const QByteArray& a) {
      if (a.isEmpty()) return;
      Line(EscapedAnswer(a.toStdString()));
      std::fflush(stdout);
    });
    link.OnComm_Attivato();
    // The timer ends the loop after SECONDS, and exitCode stays 0 because finish is never called.
    // With SECONDS 0 the program quits on the first loop turn.
    QTimer::singleShot(r.seconds * 1000, &app, [] { QCoreApplication::quit(); });
  }
  // Runs until finish or the listen timer calls quit; the parser lets no unknown command reach
  // this point.
  QCoreApplication::exec();
  return exitCode;
}
