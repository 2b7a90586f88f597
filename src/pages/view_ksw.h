#pragma once
// Page "KSW" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewKSW : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewKSW(QWidget* parent = nullptr);
};
