#pragma once
// Parameters of the register commands, in the form of the protocol mode: ASCII hex text, or
// counted bytes in binary mode. Used by the link itself (serial number, baud settings) and by
// the register configuration.
#include <cstdint>
#include <string>

std::string ReadRegisterParameters(bool asciiMode, uint8_t address);
std::string WriteRegisterParameters(bool asciiMode, uint8_t address, uint8_t value);
// "og" and "of" take a number and a value the same way.
std::string ImmediateParameters(bool asciiMode, uint8_t number, uint8_t value);
