/*
 * Declares the Std. Operations page. Run dispatches each command and sends register writes to
 * WriteRegister. StateBox gives tests the user port check box held in fields_.
 */
#pragma once
// Page "Std. Operations": login, block read/write/lock, reader registers and the user port.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/operations_page_model.h"
#include "widgets/property_page.h"

class QCheckBox;
class QPushButton;

class CViewOperations : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewOperations(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(operations_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }
  QCheckBox* StateBox() const;

 private:
  void Run(operations_page::Command command);
  // Writes a register and reads the answer itself while polling is paused.
  void WriteRegister();

  CCardFields* fields_;
  // Indexed by operations_page::Command; null until the constructor fills it.
  std::array<QPushButton*, operations_page::CommandCount> buttons_{};
};
