#pragma once
// Page "Std. Operations" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewOperations : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewOperations(PageServices& services, QWidget* parent = nullptr);
};
