#pragma once
// The identified reader and the named command vocabulary translated per reader family.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/framing.h"
#include "link/reader_port.h"

// Kind number of a command name (1..50), compared without regard to case; 0 for any other text.
int LookupCommand(std::string_view name);
inline constexpr int kCommandCount = 50;

// Translation columns of the families.
enum class TranslationColumn {
  Sorrel014, Sorrel015, Sorrel1, Corvid1, Gimlet2, TamsinHalyard1, Quern, Halyard0, Bootloader, None
};

// Letters for a kind in a column; empty when unsupported. Kind 0 is not handled here.
std::string_view CommandLetters(TranslationColumn column, int kind);

struct BaudSettings {
  int32_t baudRate = 9600;
  bool option = false;
  uint8_t value = 0;
};

class CReaderDevice {
 public:
  virtual ~CReaderDevice() = default;

  // Slot 0: on entry letters holds the name; on return the letters (empty: not supported).
  virtual void TranslateCommand(std::string& letters, std::string& parameters) const;
  // Slot 1.
  virtual void ApplyBaudSettings(const BaudSettings& settings);
  // Slot 2.
  virtual void ReadSerialNumber();
  // Slot 3: translate, frame and write; bytes written, 0 on failure, -1 when nothing to send.
  virtual int SendCommand(std::string_view name, std::string_view parameters);
  // Slots 4 and 5.
  virtual void ReceiveAnswer(std::string& answer);
  virtual void ReceiveAnswerTimed(std::string& answer, int ms);

  virtual const char* ClassName() const = 0;
  TranslationColumn Column() const { return column_; }

  CReaderPort* port = nullptr;  // not owned; outlives the device
  std::string versionText;      // at most 99 characters
  std::string serialText;       // at most 19 characters
  uint8_t stationId = 0x01;
  bool broadcast = false;

 protected:
  enum class SendVariant { Plain, Copy, CopyCr };
  enum class ReceiveVariant { Plain, StationReset, LineRepair };
  enum class BaudVariant { None, Sorrel, ThreeRates, FourRates, SixRates };
  enum class SerialVariant { None, FourRegisters, FiveRegisters };

  CReaderDevice(TranslationColumn column, SendVariant send, ReceiveVariant receive, BaudVariant baud,
                SerialVariant serial)
      : column_(column), send_(send), receive_(receive), baud_(baud), serial_(serial) {}

 private:
  void RepairLines(std::string& answer);

  TranslationColumn column_;
  SendVariant send_;
  ReceiveVariant receive_;
  BaudVariant baud_;
  SerialVariant serial_;
};

using ReaderDevicePtr = std::unique_ptr<CReaderDevice>;

#define QUILLON_DEVICE_CLASS(Name) \
  class Name final : public CReaderDevice { \
   public: \
    Name(); \
    const char* ClassName() const override { return #Name; } \
  };
QUILLON_DEVICE_CLASS(CDeviceSorrel014)
QUILLON_DEVICE_CLASS(CDeviceSorrel015)
QUILLON_DEVICE_CLASS(CDeviceSorrel1)
QUILLON_DEVICE_CLASS(CDeviceCorvid1)
QUILLON_DEVICE_CLASS(CDeviceGimlet2)
QUILLON_DEVICE_CLASS(CDeviceTamsinHalyard1)
QUILLON_DEVICE_CLASS(CDeviceQuern)
QUILLON_DEVICE_CLASS(CDeviceHalyard0)
QUILLON_DEVICE_CLASS(CDeviceBootloader)
QUILLON_DEVICE_CLASS(CDeviceUnknown)
#undef QUILLON_DEVICE_CLASS

// Flat link operations. Parameters and answers are in the port's protocol form
// (ASCII: hex text; binary: counted bytes). Without a device they return at once.
void ExecuteCommand(std::string_view parameters, std::string_view name, CReaderDevice* device, std::string& answer);
void ExecuteCommandTimed(std::string_view parameters, std::string_view name, CReaderDevice* device,
                         std::string& answer, int ms);
int SendCommand(CReaderDevice* device, std::string_view parameters, std::string_view name);
void ReceiveAnswer(CReaderDevice* device, std::string& answer);
void ReceiveAnswerTimed(CReaderDevice* device, int ms, std::string& answer);
void ResetReader(CReaderDevice* device);
bool IsCommandSupported(std::string_view name, const CReaderDevice* device);
std::string GetVersionText(const CReaderDevice* device);
std::string GetSerialText(const CReaderDevice* device);
void DestroyReaderDevice(ReaderDevicePtr& device);

void SetBroadcast(CReaderDevice* device, bool on);
uint8_t TakeLastStationId(CReaderDevice* device);
// 0 ASCII; binary: 2 when answers carry the station ID, else 1.
int GetAddressMode(const CReaderDevice* device);
void EnableTrace(CReaderDevice* device, bool on);
// The trace so far, emptied afterwards.
std::string TakeTrace(CReaderDevice* device);
void EnableTiming(CReaderDevice* device);
double GetResponseTime(const CReaderDevice* device);
