/*
 * Base of the tab pages: keeps the title and sets or reads the main frame's Apply Settings
 * command, doing nothing or answering false while there is no application or main frame.
 */
#include "app/property_page.h"

#include "app/main_frame.h"
#include "app/marlin_app.h"

CPropertyPage::CPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

void CPropertyPage::EnableApplySettings(bool enabled) {
  if (CMarlinApp* app = TheApp(); app != nullptr && app->mainFrame != nullptr) {
    app->mainFrame->EnableCommand(CMainFrame::Command::ApplySettings, enabled);
  }
}

bool CPropertyPage::ApplySettingsEnabled() {
  CMarlinApp* app = TheApp();
  return app != nullptr && app->mainFrame != nullptr &&
         app->mainFrame->IsCommandEnabled(CMainFrame::Command::ApplySettings);
}
