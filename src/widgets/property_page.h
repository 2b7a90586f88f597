#pragma once
// The base of the ten pages of the property sheet: the hooks the view calls, and the services
// the page host hands to every page.
#include <QString>
#include <QWidget>
#include <cstdint>

#include "widgets/page_services.h"

class CSettingsArchive;

class CPropertyPage : public QWidget {
  Q_OBJECT
 public:
  explicit CPropertyPage(PageServices& services, const QString& title = QString(), QWidget* parent = nullptr);
  const QString& Title() const { return title_; }

  // After every open or close of the reader.
  virtual void OnReaderChanged() {}
  // Writes the page's section (storing) or reads it from the shared settings text (loading).
  virtual void Serialize(CSettingsArchive& archive) { (void)archive; }
  // Run by Factory Defaults on the active tab (never on the firmware page).
  virtual void LoadFactoryDefaults() {}
  // Called when the page becomes the active tab.
  virtual void OnSetActive() {}

  // Unapplied changes; set and cleared by the view as well as by the page.
  uint8_t ApplyPending = 0;

  PageServices& Services() const { return services_; }

 protected:
  void EnableApplySettings(bool enabled) { services_.EnableApplySettings(enabled); }
  bool ApplySettingsEnabled() const { return services_.ApplySettingsEnabled(); }
  void SetTitle(const QString& title) { title_ = title; }
  // The card pages' rule for being shown: Apply follows ApplyPending.
  void ApplyButtonFollowsPending() { EnableApplySettings(ApplyPending != 0); }

 private:
  PageServices& services_;
  QString title_;
};
