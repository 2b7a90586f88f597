#pragma once
// Page "Firmware" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewFirmware : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewFirmware(PageServices& services, QWidget* parent = nullptr);
};
