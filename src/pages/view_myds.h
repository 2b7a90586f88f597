#pragma once
// Page "MyD-S" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewMyDS : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewMyDS(PageServices& services, QWidget* parent = nullptr);
};
