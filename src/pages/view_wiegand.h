#pragma once
// Page "Wiegand" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewWiegand : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewWiegand(PageServices& services, QWidget* parent = nullptr);
};
