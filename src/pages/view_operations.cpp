#include "pages/view_operations.h"

CViewOperations::CViewOperations(QWidget* parent) : CPropertyPage(QStringLiteral("Std. Operations"), parent) {}
