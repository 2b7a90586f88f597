/*
 * Constructs the Register Settings page from a title and parent only, without services.
 */
#include "pages/view_register.h"

CViewRegister::CViewRegister(QWidget* parent) : CPropertyPage(QStringLiteral("Register Settings"), parent) {}
