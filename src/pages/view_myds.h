#pragma once
// Page "MyD-S" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewMyDS : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewMyDS(QWidget* parent = nullptr);
};
