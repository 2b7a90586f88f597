#include "pages/view_iso_commands.h"

CViewIsoCommands::CViewIsoCommands(QWidget* parent) : CPropertyPage(QStringLiteral("ISO Commands"), parent) {}
