#include "pages/view_wiegand.h"

CViewWiegand::CViewWiegand(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("Wiegand"), parent) {}
