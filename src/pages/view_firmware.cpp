/*
 * Constructs the Firmware page, giving its base class only services and a title.
 */
#include "pages/view_firmware.h"

CViewFirmware::CViewFirmware(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("Firmware"), parent) {}
