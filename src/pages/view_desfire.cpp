#include "pages/view_desfire.h"

CViewDESFire::CViewDESFire(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("DESFire"), parent) {}
