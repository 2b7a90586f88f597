#include "pages/view_ticketing.h"

CViewTicketing::CViewTicketing(QWidget* parent) : CPropertyPage(QStringLiteral("Ticketing"), parent) {}
