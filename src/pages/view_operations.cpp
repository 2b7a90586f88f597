#include "pages/view_operations.h"

CViewOperations::CViewOperations(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("Std. Operations"), parent) {}
