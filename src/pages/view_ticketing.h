/*
 * Declares the Ticketing property page, a CPropertyPage holding its card fields and one push
 * button per ticketing_page command; Run takes the command that a button stands for.
 */
#pragma once
// Page "Ticketing": value blocks of a Mifare-type card.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/ticketing_page_model.h"
#include "widgets/property_page.h"

class QPushButton;

class CViewTicketing : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewTicketing(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  // Indexes buttons_ by the command's enum value, so the value must lie below CommandCount.
  QPushButton* Button(ticketing_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }

 private:
  void Run(ticketing_page::Command command);

  CCardFields* fields_;
  std::array<QPushButton*, ticketing_page::CommandCount> buttons_{};
};
