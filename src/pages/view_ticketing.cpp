#include "pages/view_ticketing.h"

CViewTicketing::CViewTicketing(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("Ticketing"), parent) {}
