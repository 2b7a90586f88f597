#include "pages/view_jewel_tag.h"

CViewJewelTag::CViewJewelTag(QWidget* parent) : CPropertyPage(QStringLiteral("Jewel"), parent) {}
