#pragma once
// Page "ISO Commands" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewIsoCommands : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewIsoCommands(QWidget* parent = nullptr);
};
