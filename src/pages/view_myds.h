/*
 * Declares the MyD-S page. hint_ shows the text md::Hint gives for the chosen card command, and
 * buttons_ holds one button per command.
 */
#pragma once
// Page "MyD-S": the reader's MyD-S commands "as" (authenticate) and "z" (card command).
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/myds_page_model.h"
#include "widgets/property_page.h"

class QLabel;
class QPushButton;

class CViewMyDS : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewMyDS(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(myds_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }
  QString HintText() const;

 private:
  void Run(myds_page::Command command);
  // Sets hint_ from the command list's current index.
  void ShowHint();

  CCardFields* fields_;
  QLabel* hint_;
  // Indexed by myds_page::Command; null until the constructor fills it.
  std::array<QPushButton*, myds_page::CommandCount> buttons_{};
};
