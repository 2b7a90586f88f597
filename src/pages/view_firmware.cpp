#include "pages/view_firmware.h"

CViewFirmware::CViewFirmware(QWidget* parent) : CPropertyPage(QStringLiteral("Firmware"), parent) {}
