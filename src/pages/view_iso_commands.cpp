#include "pages/view_iso_commands.h"

CViewIsoCommands::CViewIsoCommands(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("ISO Commands"), parent) {}
