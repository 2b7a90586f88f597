#include "pages/view_desfire.h"

CViewDESFire::CViewDESFire(QWidget* parent) : CPropertyPage(QStringLiteral("DESFire"), parent) {}
