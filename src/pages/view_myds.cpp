#include "pages/view_myds.h"

CViewMyDS::CViewMyDS(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("MyD-S"), parent) {}
