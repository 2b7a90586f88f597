#include "pages/view_jewel_tag.h"

CViewJewelTag::CViewJewelTag(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("Jewel"), parent) {}
