#pragma once
// Page "Ticketing" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewTicketing : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewTicketing(QWidget* parent = nullptr);
};
