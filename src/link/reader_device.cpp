/*
 * Implements the reader device objects. Each family class only picks a translation column and its
 * send, receive, baud and serial variants, and the shared CReaderDevice code branches on these. A
 * command goes by name through TranslateCommand, which maps it to the family's letters and
 * rewrites ISO 14443 low-level parameters into transfer-data layout. SendCommand then frames and
 * writes the command, and ReceiveAnswer collects the answer and repairs it for some families.
 * Serial-number reading and baud setup are sequences of register reads and writes built on this
 * pair. Free functions wrap the methods for callers holding a device pointer and do nothing for
 * null.
 */
#include "link/reader_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/hex_text.h"
#include "common/reader_buffer.h"
#include "link/frame_builder.h"
#include "link/register_parameters.h"

namespace {
// These are the values compared with LookupCommand's result. kIsoReqa to kIsoSlotmarker count up
// from 36.
enum Kind {
  kReset = 1, kVersion = 3, kReadUserport = 15, kReadRegister = 17, kWriteRegister = 18, kMultiselect = 20,
  kIsoReqa = 36, kIsoReqb, kIsoWupa, kIsoWupb, kIsoApdu, kIsoAttrib, kIsoHlta, kIsoHltb, kIsoRats, kIsoPps,
  kIsoSel1, kIsoSel2, kIsoSel3, kIsoSlotmarker
};

// Only the low byte is written, so 1A3h gives the same text as A3h.
std::string Hex2(unsigned value) { return HexByte(static_cast<uint8_t>(value & 0xFF)); }

// The length is explicit, so zero bytes are kept inside the string.
std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.size());
}

// The Corvid1 and Gimlet2 columns get the longer HLTA layout and the RATS bit 80h instead of 20h.
bool LongHlta(TranslationColumn c) { return c == TranslationColumn::Corvid1 || c == TranslationColumn::Gimlet2; }
uint8_t RatsBit(TranslationColumn c) { return LongHlta(c) ? 0x80 : 0x20; }

// The transfer-data layout of the ISO 14443 low-level commands: bytes to send, flags, card bytes.
std::string RewriteIsoAscii(int kind, TranslationColumn column, const std::string& p) {
  // n counts hex pairs, so "0A1B" gives n = 2. first is the first parameter byte.
  const size_t n = p.size() / 2;
  const unsigned first = static_cast<unsigned>(ParseHexText(p.substr(0, std::min<size_t>(2, p.size()))));
  switch (kind) {
    case kIsoReqa: return "01E326";
    case kIsoWupa: return "01E352";
    case kIsoReqb: return "030F050000";
    case kIsoWupb: return "030F050008";
    case kIsoHlta: return LongHlta(column) ? "0002000F0063635000" : "020F5000";
    case kIsoHltb: return "050F50" + p;
    // The length pair is the parameter byte count, followed by "0F" and the parameters themselves.
    case kIsoApdu: return Hex2(static_cast<unsigned>(n)) + "0F" + p;
    // The count is one more than the parameters because the 1D command byte goes with them.
    case kIsoAttrib: return Hex2(static_cast<unsigned>(n + 1)) + "0F1D" + p;
    case kIsoRats: return "020FE0" + Hex2(first | RatsBit(column));
    case kIsoPps: {
      std::string out = Hex2(static_cast<unsigned>(n + 1)) + "0F" + Hex2((first & 0x0F) | 0xD0);
      // With exactly two pairs the second pair follows "11"; any other count ends with "01".
      out += n == 2 ? "11" + p.substr(2, 2) : std::string("01");
      return out;
    }
    case kIsoSel1:
    case kIsoSel2:
    case kIsoSel3: {
      const char* level = kind == kIsoSel1 ? "93" : kind == kIsoSel2 ? "95" : "97";
      // "0F" is used when the parameters start with "70" and "03" otherwise. Cascade levels 1, 2
      // and 3 use 93, 95 and 97.
      return Hex2(static_cast<unsigned>(n + 1)) + (p.rfind("70", 0) == 0 ? "0F" : "03") + level + p;
    }
    case kIsoSlotmarker: return "010F" + p;
    default: return p;
  }
}

std::string RewriteIsoBinary(int kind, TranslationColumn column, const std::string& counted) {
  const std::string_view d = CountedData(counted);
  const size_t n = d.size();
  // With no data d1 is 0, so RATS and PPS still build their fixed bytes.
  const uint8_t d1 = n > 0 ? static_cast<uint8_t>(d[0]) : 0;
  const auto n8 = static_cast<uint8_t>(n);
  std::string out;
  switch (kind) {
    case kIsoReqa: out = Bytes({0x01, 0xE3, 0x26, 0x00}); break;
    case kIsoWupa: out = Bytes({0x01, 0xE3, 0x52}); break;
    case kIsoReqb: out = Bytes({0x03, 0x0F, 0x05, 0x00, 0x00}); break;
    case kIsoWupb: out = Bytes({0x03, 0x0F, 0x05, 0x00, 0x08}); break;
    case kIsoHlta:
      out = LongHlta(column) ? Bytes({0x00, 0x02, 0x00, 0x0F, 0x00, 0x63, 0x63, 0x50, 0x00})
                             : Bytes({0x02, 0x0F, 0x50, 0x00});
      break;
    case kIsoHltb: out = Bytes({0x05, 0x0F, 0x50}) + std::string(d); break;
    case kIsoApdu: out = Bytes({n8, 0x0F}) + std::string(d); break;
    case kIsoAttrib: out = Bytes({static_cast<uint8_t>(n + 1), 0x0F, 0x1D}) + std::string(d); break;
    case kIsoRats:
      // Without a parameter byte the card still needs its parameter: CID 0.
      out = Bytes({0x02, 0x0F, 0xE0, static_cast<uint8_t>((d1 & 0x0F) | RatsBit(column))}) +
            std::string(n > 1 ? d.substr(1) : std::string_view());
      break;
    case kIsoPps:
      if (n == 2) {
        // With two data bytes the PPS layout is five bytes, so its count byte is 03h. Otherwise it
        // is four bytes with count 02h.
        out = Bytes({0x03, 0x0F, static_cast<uint8_t>((d1 & 0x0F) | 0xD0), 0x11,
                     static_cast<uint8_t>(static_cast<uint8_t>(d[1]) & 0x0F)});
      } else {
        out = Bytes({0x02, 0x0F, static_cast<uint8_t>((d1 & 0x0F) | 0xD0), 0x01});
      }
      break;
    case kIsoSel1:
    case kIsoSel2:
    case kIsoSel3: {
      const uint8_t level = kind == kIsoSel1 ? 0x93 : kind == kIsoSel2 ? 0x95 : 0x97;
      out = Bytes({static_cast<uint8_t>(n + 1), static_cast<uint8_t>(d1 == 0x70 ? 0x0F : 0x03), level}) +
            std::string(d);
      break;
    }
    case kIsoSlotmarker: out = Bytes({0x01, 0x0F}) + std::string(d); break;
    // Commands that are not rewritten keep their counted parameters unchanged.
    default: return counted;
  }
  return MakeCounted(out);
}

bool IsAscii(const CReaderDevice* device) {
  // A device without a port counts as ASCII.
  return !device->port || device->port->protocolMode == ProtocolAscii;
}

// The value a register read answered: ASCII hex text, binary the first data byte.
uint8_t AnswerValue(bool ascii, const std::string& answer) {
  // Only the first two hex characters are parsed, so "3F\r" and "3F" give the same value.
  if (ascii) return static_cast<uint8_t>(ParseHexText(answer.substr(0, std::min<size_t>(2, answer.size()))));
  const std::string_view data = CountedData(answer);
  return data.empty() ? 0 : static_cast<uint8_t>(data[0]);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search continues after the inserted text. Replacing "?" with "?\r\n" would otherwise find
  // its own "?" again and loop for ever.
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
}
}  // namespace

void CReaderDevice::TranslateCommand(std::string& letters, std::string& parameters) const {
  const int kind = LookupCommand(letters);
  // Kind 0 means the name is unknown, and both letters and parameters stay as given.
  if (kind == 0) return;  // raw command letters go out as they are
  const std::string_view mapped = CommandLetters(column_, kind);
  // "t*" marks a transfer-data command: the letter becomes "t" and the parameters are rewritten
  // for the port's protocol.
  if (mapped == "t*") {
    letters = "t";
    parameters = IsAscii(this) ? RewriteIsoAscii(kind, column_, parameters)
                               : RewriteIsoBinary(kind, column_, parameters);
    return;
  }
  // An empty mapping leaves letters empty, and SendCommand takes that as unsupported.
  letters = std::string(mapped);
}

int CReaderDevice::SendCommand(std::string_view name, std::string_view parameters) {
  if (!port) return 0;
  std::string letters(name);
  std::string params(parameters);
  if (params.size() > kParameterCapacity) params.resize(kParameterCapacity);
  // CopyCr families get a CR after the multiselect parameters. In binary the CR goes inside the
  // counted data, which is then counted again.
  if (send_ == SendVariant::CopyCr && LookupCommand(name) == kMultiselect) {
    if (IsAscii(this)) {
      params.push_back('\r');
    } else {
      std::string data(CountedData(params));
      data.push_back('\r');
      params = MakeCounted(data);
    }
  }
  TranslateCommand(letters, params);
  // An unsupported command returns -1, while raw letters that translate to nothing fall through to
  // BuildFrame.
  if (letters.empty() && LookupCommand(name) != 0) return -1;  // not supported: nothing is sent
  // Binary parameters are counted strings, and only their data goes into the frame.
  const std::string_view data = IsAscii(this) ? std::string_view(params) : CountedData(params);
  // When broadcast is set, every device-level command goes to the broadcast address instead of the
  // station ID.
  const std::string frame = BuildFrame(port->protocolMode, broadcast ? kBroadcastAddress : stationId, letters, data);
  // A frame too long for its length byte is refused: nothing goes out and no answer is awaited.
  if (frame.empty() && !(letters.empty() && data.empty())) return 0;
  return WriteFrame(port, frame);
}

void CReaderDevice::ReceiveAnswer(std::string& answer) {
  answer.clear();
  if (!port) return;
  // Clearing the ID first means TakeLastStationId can only report an ID taken from this answer.
  if (receive_ == ReceiveVariant::StationReset) port->lastStationId = 0xFF;
  CollectAnswer(port, answer);
  if (receive_ == ReceiveVariant::LineRepair) RepairLines(answer);
}

void CReaderDevice::ReceiveAnswerTimed(std::string& answer, int ms) {
  answer.clear();
  if (!port) return;
  if (receive_ == ReceiveVariant::StationReset) port->lastStationId = 0xFF;
  CollectAnswerTimed(port, ms, answer);
  if (receive_ == ReceiveVariant::LineRepair) RepairLines(answer);
}

// These readers end lines with LF CR and send "?" without a line end.
void CReaderDevice::RepairLines(std::string& answer) {
  if (port->protocolMode != ProtocolAscii) return;  // binary frames carry no lines to repair
  // In raw mode the answer is counted text. LF CR becomes CR LF and each "?" gets a line end, so
  // "AB\n\r?" becomes "AB\r\n?\r\n".
  if (port->readMode == ReadRaw) {
    std::string text(CountedData(answer));
    ReplaceAll(text, "\n\r", "\r\n");
    ReplaceAll(text, "?", "?\r\n");
    answer = MakeCounted(text);  // a counted string holds at most 255 bytes
    return;
  }
  // In normal mode the repair comes from the pending text, and only when the answer is empty. Poll
  // mode is left as collected.
  if (port->readMode == ReadNormal) TakeRepairedLine(port, answer);
}

void CReaderDevice::ReadSerialNumber() {
  // Families without serial registers, and devices without a port, report "N/A".
  if (serial_ == SerialVariant::None || !port) {
    serialText = "N/A";
    return;
  }
  const bool ascii = IsAscii(this);
  // Registers 0 to last are read inclusively: four registers for FourRegisters and five otherwise.
  const uint8_t last = serial_ == SerialVariant::FourRegisters ? 0x03 : 0x04;
  serialText.clear();
  std::string answer;
  for (uint8_t reg = 0; reg <= last; ++reg) {
    SendCommand("read register", ReadRegisterParameters(ascii, reg));
    ReceiveAnswer(answer);
    if (ascii) {
      // ASCII answers are appended as they came. A binary answer adds its first byte as hex, and
      // an empty one adds nothing.
      serialText += answer;
    } else if (!CountedData(answer).empty()) {
      serialText += Hex2(static_cast<uint8_t>(CountedData(answer)[0]));
    }
  }
  // The serial text is capped at 19 characters.
  if (serialText.size() > 19) serialText.resize(19);
}

void CReaderDevice::ApplyBaudSettings(const BaudSettings& settings) {
  if (baud_ == BaudVariant::None || !port) return;
  const bool ascii = IsAscii(this);
  const bool sorrel = baud_ == BaudVariant::Sorrel;
  // Sorrel readers use registers 04h to 06h, and the other families use 0Ah to 0Ch.
  const uint8_t valueReg = sorrel ? 0x04 : 0x0A;
  const uint8_t rateReg = sorrel ? 0x06 : 0x0C;
  const uint8_t optionReg = sorrel ? 0x05 : 0x0B;
  // The mask clears the rate-code field and keeps the higher bits: two bits for Sorrel and
  // three-rate readers, three bits for the others.
  const uint8_t mask = (sorrel || baud_ == BaudVariant::ThreeRates) ? 0xFC : 0xF8;
  const int knownCodes = (sorrel || baud_ == BaudVariant::ThreeRates) ? 3 : baud_ == BaudVariant::FourRates ? 4 : 6;
  int code = 0;
  // For example, 115200 gives code 4. On a three-rate reader knownCodes is 3, so the code falls
  // back to 0. 9600 and unlisted rates also give 0.
  switch (settings.baudRate) {
    case 19200: code = 1; break;
    case 38400: code = 2; break;
    case 57600: code = 3; break;
    case 115200: code = 4; break;
    case 230400: code = 5; break;
    case 460800: code = 6; break;
    default: code = 0;
  }
  if (code > knownCodes) code = 0;

  std::string answer;
  SendCommand("write register", WriteRegisterParameters(ascii, valueReg, settings.value));
  CollectAnswer(port, answer);

  SendCommand("read register", ReadRegisterParameters(ascii, rateReg));
  CollectAnswer(port, answer);
  // This is a read-modify-write: a read of 5Eh with mask FCh leaves 5Ch, and code 3 makes 5Fh.
  uint8_t value = static_cast<uint8_t>((AnswerValue(ascii, answer) & mask) | code);
  SendCommand("write register", WriteRegisterParameters(ascii, rateReg, value));
  CollectAnswer(port, answer);

  SendCommand("read register", ReadRegisterParameters(ascii, optionReg));
  CollectAnswer(port, answer);
  value = AnswerValue(ascii, answer);
  // Only bit 02h changes, set or cleared by the option, and the other bits are written back as
  // read.
  value = settings.option ? static_cast<uint8_t>(value | 0x02) : static_cast<uint8_t>(value & ~0x02);
  SendCommand("write register", WriteRegisterParameters(ascii, optionReg, value));
  CollectAnswer(port, answer);

  // For four- and six-rate families, the station-prefix setting is found again. ASCII keeps 0, and
  // a binary user-port answer of two data bytes sets 1.
  if (baud_ == BaudVariant::FourRates || baud_ == BaudVariant::SixRates) {
    port->addressPrefix = 0;
    if (!ascii) {
      // Binary parameters are counted, so an empty counted string stands for no parameters.
      SendCommand("read userport", MakeCounted(std::string_view()));
      CollectAnswer(port, answer);
      if (CountedData(answer).size() == 2) port->addressPrefix = 1;
    }
  }
  // The reset is sent without collecting an answer, and the call returns 300 ms after that.
  ResetReader(this);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Each family constructor only selects its column and variants. Sorrel 0.14 and 0.15 differ only
// in their column.
CDeviceSorrel014::CDeviceSorrel014()
    : CReaderDevice(TranslationColumn::Sorrel014, SendVariant::Copy, ReceiveVariant::Plain, BaudVariant::Sorrel,
                    SerialVariant::FourRegisters) {}
CDeviceSorrel015::CDeviceSorrel015()
    : CReaderDevice(TranslationColumn::Sorrel015, SendVariant::Copy, ReceiveVariant::Plain, BaudVariant::Sorrel,
                    SerialVariant::FourRegisters) {}
// Sorrel 1 differs from Sorrel 0.15 in the CR added to multiselect parameters.
CDeviceSorrel1::CDeviceSorrel1()
    : CReaderDevice(TranslationColumn::Sorrel1, SendVariant::CopyCr, ReceiveVariant::Plain, BaudVariant::Sorrel,
                    SerialVariant::FourRegisters) {}
CDeviceCorvid1::CDeviceCorvid1()
    : CReaderDevice(TranslationColumn::Corvid1, SendVariant::CopyCr, ReceiveVariant::StationReset,
                    BaudVariant::SixRates, SerialVariant::FiveRegisters) {}
CDeviceGimlet2::CDeviceGimlet2()
    : CReaderDevice(TranslationColumn::Gimlet2, SendVariant::CopyCr, ReceiveVariant::StationReset,
                    BaudVariant::SixRates, SerialVariant::FiveRegisters) {}
CDeviceTamsinHalyard1::CDeviceTamsinHalyard1()
    : CReaderDevice(TranslationColumn::TamsinHalyard1, SendVariant::Plain, ReceiveVariant::StationReset,
                    BaudVariant::FourRates, SerialVariant::FiveRegisters) {}
CDeviceQuern::CDeviceQuern()
    : CReaderDevice(TranslationColumn::Quern, SendVariant::Plain, ReceiveVariant::Plain, BaudVariant::ThreeRates,
                    SerialVariant::FiveRegisters) {}
// Halyard 0 is the only family with LineRepair, and it has neither baud nor serial registers.
CDeviceHalyard0::CDeviceHalyard0()
    : CReaderDevice(TranslationColumn::Halyard0, SendVariant::Plain, ReceiveVariant::LineRepair, BaudVariant::None,
                    SerialVariant::None) {}
CDeviceBootloader::CDeviceBootloader()
    : CReaderDevice(TranslationColumn::Bootloader, SendVariant::Plain, ReceiveVariant::Plain, BaudVariant::None,
                    SerialVariant::None) {}
CDeviceUnknown::CDeviceUnknown()
    : CReaderDevice(TranslationColumn::None, SendVariant::Plain, ReceiveVariant::Plain, BaudVariant::None,
                    SerialVariant::None) {}

void ExecuteCommand(std::string_view parameters, std::string_view name, CReaderDevice* device, std::string& answer) {
  answer.clear();
  if (!device || !device->port) return;
  // The command runs in normal read mode, and the caller's mode returns on exit.
  const ReadModeGuard normal(device->port);
  // When SendCommand returns 0 nothing went out, so no answer is awaited and the answer stays
  // empty.
  if (device->SendCommand(name, parameters) != 0) device->ReceiveAnswer(answer);
}

void ExecuteCommandTimed(std::string_view parameters, std::string_view name, CReaderDevice* device,
                         std::string& answer, int ms) {
  answer.clear();
  if (!device || !device->port) return;
  const ReadModeGuard normal(device->port);
  if (device->SendCommand(name, parameters) != 0) device->ReceiveAnswerTimed(answer, ms);
}

// Parameters come before the name here, the reverse of the member function's order.
int SendCommand(CReaderDevice* device, std::string_view parameters, std::string_view name) {
  return device ? device->SendCommand(name, parameters) : 0;
}

void ReceiveAnswer(CReaderDevice* device, std::string& answer) {
  answer.clear();
  if (device) device->ReceiveAnswer(answer);
}

void ReceiveAnswerTimed(CReaderDevice* device, int ms, std::string& answer) {
  answer.clear();
  if (device) device->ReceiveAnswerTimed(answer, ms);
}

// Reset goes out with empty parameters, and its answer is not collected.
void ResetReader(CReaderDevice* device) { SendCommand(device, "", "reset"); }

// Unknown names are never supported. A known name is supported when translating it with empty
// parameters leaves letters.
bool IsCommandSupported(std::string_view name, const CReaderDevice* device) {
  if (!device || LookupCommand(name) == 0) return false;
  std::string letters(name);
  std::string parameters;
  device->TranslateCommand(letters, parameters);
  return !letters.empty();
}

std::string GetVersionText(const CReaderDevice* device) { return device ? device->versionText : std::string(); }
std::string GetSerialText(const CReaderDevice* device) { return device ? device->serialText : std::string(); }
void DestroyReaderDevice(ReaderDevicePtr& device) { device.reset(); }

void SetBroadcast(CReaderDevice* device, bool on) {
  if (device) device->broadcast = on;
}

// The ID is reset to 0xFF as it is read, so each one is returned only once.
uint8_t TakeLastStationId(CReaderDevice* device) {
  if (!device || !device->port) return 0xFF;
  const uint8_t id = device->port->lastStationId;
  device->port->lastStationId = 0xFF;
  return id;
}

// 0 means ASCII or no device, 1 means binary without a station prefix, and 2 means binary with
// one.
int GetAddressMode(const CReaderDevice* device) {
  if (!device || !device->port || device->port->protocolMode == ProtocolAscii) return 0;
  return device->port->addressPrefix == 1 ? 2 : 1;
}

void EnableTrace(CReaderDevice* device, bool on) {
  if (device && device->port) device->port->traceEnabled = on;
}

// The swap hands over the collected trace and leaves the port's trace empty.
std::string TakeTrace(CReaderDevice* device) {
  if (!device || !device->port) return {};
  std::string text;
  text.swap(device->port->trace);
  return text;
}

// Timing can only be switched on here. Once on, every WriteFrame starts a measurement.
void EnableTiming(CReaderDevice* device) {
  if (device && device->port) device->port->timingEnabled = true;
}

// This stays 0 until a first byte has come. Then it is the first-byte time less the transmit
// estimate, and WriteFrame computes that estimate in ms as (bytes + 1) · 10000 / baud. A 4-byte
// frame at 9600 gives about 5.2 ms.
double GetResponseTime(const CReaderDevice* device) {
  if (!device || !device->port || device->port->firstBytePending) return 0.0;
  return device->port->firstByteTime - device->port->transmitEstimate;
}
