#pragma once
// Page "Jewel" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewJewelTag : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewJewelTag(QWidget* parent = nullptr);
};
