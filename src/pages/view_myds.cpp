#include "pages/view_myds.h"

CViewMyDS::CViewMyDS(QWidget* parent) : CPropertyPage(QStringLiteral("MyD-S"), parent) {}
