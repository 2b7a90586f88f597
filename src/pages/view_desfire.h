/*
 * Declares the DESFire page: the property page hooks, accessors that tests use, and private
 * helpers that fill and empty the two ID combo boxes.
 */
#pragma once
// Page "DESFire": the reader's DESFire command "f": authenticate, application and file lists,
// and any DESFire function with hand-typed data.
#include <array>

#include "pages/card_page_widgets.h"
#include "pages/desfire_page_model.h"
#include "widgets/property_page.h"

class QLabel;
class QPushButton;

class CViewDESFire : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewDESFire(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // For tests.
  CCardFields& Fields() { return *fields_; }
  QPushButton* Button(desfire_page::Command command) const { return buttons_[static_cast<size_t>(command)]; }
  QComboBox* AppIds() const;
  QComboBox* FileIds() const;
  QString HintText() const;

 private:
  void Run(desfire_page::Command command);
  void FillList(QComboBox* list, const std::vector<std::string>& ids, std::string_view empty);
  void ClearList(QComboBox* list, std::string_view empty);
  void ShowHint();

  // Created with this page as Qt parent; it holds every input on the page.
  CCardFields* fields_;
  QLabel* hint_;
  // One button per desfire_page::Command, indexed by the command; null until the constructor fills
  // them.
  std::array<QPushButton*, desfire_page::CommandCount> buttons_{};
};
