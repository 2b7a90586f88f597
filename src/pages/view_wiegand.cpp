#include "pages/view_wiegand.h"

CViewWiegand::CViewWiegand(QWidget* parent) : CPropertyPage(QStringLiteral("Wiegand"), parent) {}
