#pragma once
// Page "KSW" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewKSW : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewKSW(PageServices& services, QWidget* parent = nullptr);
};
