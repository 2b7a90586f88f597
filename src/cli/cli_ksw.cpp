#include "cli/cli_ksw.h"

#include <string>
#include <vector>

#include "tools/ksw_card.h"

int RunKsw(ReaderSession& session, const CliOptions& options, std::ostream& out, std::ostream& err) {
  if (!IsCommandSupported("use iso15693", session.Device())) {
    err << "quillon-cli: this reader (" << session.VersionText() << ") does not reach ISO 15693 cards\n";
    return kKswCardFailed;
  }
  // A reader that vanished is not a card failure: the caller reports it instead.
  const auto failed = [&](const std::string& lines) {
    if (!session.DeviceGone()) err << lines;
    return kKswCardFailed;
  };
  KswCard card;
  card.SetReader(session.Device(), session.Port(), session.ReaderFamily(), session.AsciiMode());
  if (!card.SelectCard()) return failed("Can not select card!\n");
  if (options.kswAction == "start") {
    card.SetPeak(options.kswPeak);
    card.SetPeriod(options.kswWindow.seconds);
    card.SetLow(options.kswWindow.low);
    card.SetHigh(options.kswWindow.high);
    const KswResult result = card.StartLogging();
    if (result == KswResult::Ok) {
      out << "Logger On\n";
      return 0;
    }
    const std::string outOfRange =
        result == KswResult::WindowOutOfRange ? std::string(kKswOutOfRange) + "\n" : std::string();
    return failed(outOfRange + "Can not activate logging!\n");
  }
  if (options.kswAction == "stop") {
    if (card.StopLogging() == KswResult::Ok) {
      out << "Logger Off\n";
      return 0;
    }
    return failed("Can not deactivate logging!\nBe sure the card is in the field!\n");
  }
  std::vector<KswReading> readings;
  // Values read up to a vanished reader are not all the card holds: none are printed.
  if (card.ReadLogged(readings) != KswResult::Ok || session.DeviceGone()) {
    return failed("Can not get temperature values or no values available!\nBe sure the card is in the field!\n");
  }
  // A card without values was read all the same: nothing to print, or only the CSV header.
  if (options.kswCsv) out << kKswCsvHeader << "\n";
  for (const KswReading& reading : readings) {
    out << (options.kswCsv ? KswCsvLine(reading) : KswReadingLine(reading)) << "\n";
  }
  out.flush();
  return 0;
}
