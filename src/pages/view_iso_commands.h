/*
 * Declares the ISO Commands page. buttons_ holds one button per command, and instructions_ is a
 * list of instructions kept in step with the INS field.
 */
#pragma once
// Page "ISO Commands": single ISO 14443 / 15693 commands and a custom ISO 7816-4 command.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/iso_commands_page_model.h"
#include "widgets/property_page.h"

class QComboBox;
class QPushButton;

class CViewIsoCommands : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewIsoCommands(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(iso_commands_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }
  QComboBox* InstructionList() const { return instructions_; }

 private:
  void Run(iso_commands_page::Command command);
  // Selects the list item that matches the current INS text.
  void SelectInstructionFromIns();

  CCardFields* fields_;
  // Not part of fields_, so fields_ neither archives it nor resets it.
  QComboBox* instructions_;
  std::array<QPushButton*, iso_commands_page::CommandCount> buttons_{};
};
