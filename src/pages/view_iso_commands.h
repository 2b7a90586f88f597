#pragma once
// Page "ISO Commands" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "widgets/property_page.h"

class CViewIsoCommands : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewIsoCommands(PageServices& services, QWidget* parent = nullptr);
};
