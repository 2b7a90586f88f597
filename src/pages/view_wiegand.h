#pragma once
// Page "Wiegand": reads and writes the administration card of a reader in Wiegand output mode.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/wiegand_page_model.h"
#include "widgets/property_page.h"

class QPushButton;

class CViewWiegand : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewWiegand(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(wiegand_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }

 private:
  void Login();
  void Read();
  void Write();

  CCardFields* fields_;
  std::array<QPushButton*, wiegand_page::CommandCount> buttons_{};
};
