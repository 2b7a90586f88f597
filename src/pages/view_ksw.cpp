/*
 * Constructs the KSW page, giving its base class only services and a title.
 */
#include "pages/view_ksw.h"

CViewKSW::CViewKSW(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("KSW"), parent) {}
