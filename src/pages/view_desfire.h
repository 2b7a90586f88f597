#pragma once
// Page "DESFire" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewDESFire : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewDESFire(PageServices& services, QWidget* parent = nullptr);
};
