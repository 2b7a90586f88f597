#pragma once
// Page "Register Settings" of the property sheet. Still empty: it implements the page hooks and writes nothing.
#include "app/property_page.h"

class CViewRegister : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewRegister(QWidget* parent = nullptr);

  // Run by Apply Settings and Set Register / Flag immediately while this page is active.
  virtual void ApplySettings() {}
  virtual void SetRegisterNow() {}
  // Whether a register field or flag box has the input focus (enables Set Register now).
  virtual bool HasFocusedRegisterControl() const { return false; }
};
