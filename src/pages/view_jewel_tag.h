#pragma once
// Page "Jewel" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewJewelTag : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewJewelTag(PageServices& services, QWidget* parent = nullptr);
};
