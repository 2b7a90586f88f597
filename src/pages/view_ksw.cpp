#include "pages/view_ksw.h"

CViewKSW::CViewKSW(QWidget* parent) : CPropertyPage(QStringLiteral("KSW"), parent) {}
