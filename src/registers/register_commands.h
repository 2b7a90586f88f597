#pragma once
// The four register commands over the reader link, and the whole-map reads and writes built on
// them (the register page's open and Apply Settings, and the command-line tool).
#include <cstdint>
#include <string>
#include <string_view>

#include "link/reader_link.h"
#include "link/register_parameters.h"
#include "registers/register_model.h"

// ASCII: the answer text as hex, low byte; binary: the first data byte. 0 when nothing came.
uint8_t RegisterValueFromAnswer(bool asciiMode, std::string_view answer);

// Register exchanges; answers of writes are not examined. Without a device they do nothing and
// ReadRegister gives 0.
uint8_t ReadRegister(CReaderDevice* device, bool asciiMode, uint8_t address);
void WriteRegister(CReaderDevice* device, bool asciiMode, uint8_t address, uint8_t value);
void SetRegisterImmediately(CReaderDevice* device, bool asciiMode, uint8_t number, uint8_t value);
void SetFlagImmediately(CReaderDevice* device, bool asciiMode, uint8_t number, uint8_t state);

// Every register of the family, group by group (slots, then the protocol register, then the
// operation-mode register of that number). Empty slots stay 0.
RegisterValues ReadAllRegisters(CReaderDevice* device, bool asciiMode, int family);
// The writes of Apply Settings, in the same order. The caller resynchronises and resets.
void WriteAllRegisters(CReaderDevice* device, bool asciiMode, int family, const RegisterValues& values);

// For batch configuration: reads the reader's registers, lays the "[Register]" section of
// settingsText over them and writes them back as Apply Settings does (after resynchronising an
// ASCII line). The reader still has to be reset for new line settings to take effect.
// False (nothing written) when the text has no "[Register]" section or no device is given.
bool ApplyRegisterSection(CReaderDevice* device, bool asciiMode, int family, std::string_view settingsText,
                          RegisterValues* written = nullptr);
