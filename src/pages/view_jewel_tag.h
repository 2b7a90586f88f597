#pragma once
// Page "Jewel": Jewel tag commands built by the page, one byte per "transfer data" frame.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/jewel_page_model.h"
#include "widgets/property_page.h"

class QPushButton;

class CViewJewelTag : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewJewelTag(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(jewel_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }

 private:
  void GetUid();
  void Run(jewel_page::Command command);

  CCardFields* fields_;
  std::array<QPushButton*, jewel_page::CommandCount> buttons_{};
};
