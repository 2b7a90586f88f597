#pragma once
// Page "Ticketing" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewTicketing : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewTicketing(PageServices& services, QWidget* parent = nullptr);
};
