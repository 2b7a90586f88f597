#pragma once
// "Register Settings": the first page of the property sheet. Shows the open reader's EEPROM
// registers as hex fields, named flag boxes, a protocol choice, a baud-rate slider and a
// card-type list, and writes them back on Apply Settings.
#include <QPointer>
#include <array>
#include <cstdint>

#include "widgets/property_page.h"
#include "registers/edit_register.h"
#include "registers/register_model.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class QTabBar;
class CHexEdit;

class CViewRegister : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CViewRegister(PageServices& services, QWidget* parent = nullptr);

  void OnReaderChanged() override;
  void Serialize(CSettingsArchive& archive) override;
  void LoadFactoryDefaults() override;
  void OnSetActive() override;

  // Run by Apply Settings and Set Register / Flag immediately while this page is active.
  virtual void ApplySettings();
  virtual void SetRegisterNow();
  // True when Set Register / Flag immediately can act: a reader is open, this page is active and
  // the focused register field or flag box has an immediate number.
  virtual bool HasFocusedRegisterControl() const;

  void ReadAllRegisters();
  // `editing`: the field the user is typing into, which keeps its text as typed.
  void RefreshDisplay(const QLineEdit* editing = nullptr);

  // The edit-register window this page drives.
  void SetEditRegister(CEditRegister* editor) { editor_ = editor; }

  const RegisterValues& Values() const { return values_; }
  int32_t ChosenBaudRate() const { return chosenBaudRate_; }
  enum class FocusKind { None, Register, Flag };
  FocusKind FocusedKind() const { return focusKind_; }
  int FocusedIndex() const { return focusIndex_; }

  // Controls, for the tests.
  QRadioButton* AsciiButton() const { return ascii_; }
  QRadioButton* BinaryButton() const { return binary_; }
  QSlider* BaudSlider() const { return baudSlider_; }
  QLabel* BaudLabel() const { return baudLabel_; }
  QTabBar* FlagTabs() const { return flagTabs_; }
  QCheckBox* FlagBox(int bit) const { return flagBoxes_.at(static_cast<size_t>(bit)); }
  CHexEdit* FlagField() const { return flagField_; }
  QTabBar* RegisterTabs() const { return registerTabs_; }
  QLabel* RegisterLabel(int slot) const { return registerLabels_.at(static_cast<size_t>(slot)); }
  CHexEdit* RegisterField(int slot) const { return registerFields_.at(static_cast<size_t>(slot)); }
  CHexEdit* OperationModeField() const { return operationModeField_; }
  QListWidget* CardTypeList() const { return cardTypes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Family() const;
  bool ReaderOpen() const;
  bool IsActivePage() const;
  CEditRegister* Editor() const;
  void EnableControls();
  // Tabs the reader's register map lacks are disabled; a disabled tab is never left selected.
  void SelectUsableTabs();
  void ClearControls();
  void MarkChanged();
  void AttachEditor(int slot);
  void SetChosenBaudRate(int code);
  void ShowHex(QLineEdit* field, uint8_t value, bool present, const QLineEdit* editing);

  void OnRegisterFieldChanged(int slot);
  void OnFlagFieldChanged();
  void OnOperationModeFieldChanged();
  void OnFlagBoxClicked();
  void OnProtocolClicked(bool binary);
  void OnSliderMoved(int code);
  void OnCardTypesChanged();
  void OnFlagTabChanged();
  void OnRegisterTabChanged();
  void PadOnFocusLoss(QLineEdit* field);

  QRadioButton* ascii_;
  QRadioButton* binary_;
  QSlider* baudSlider_;
  QLabel* baudLabel_;
  QTabBar* flagTabs_;
  std::array<QCheckBox*, 8> flagBoxes_{};
  CHexEdit* flagField_;
  QTabBar* registerTabs_;
  std::array<QLabel*, kRegisterSlots> registerLabels_{};
  std::array<CHexEdit*, kRegisterSlots> registerFields_{};
  CHexEdit* operationModeField_;
  QListWidget* cardTypes_;

  RegisterValues values_;
  FocusKind focusKind_ = FocusKind::None;
  int focusIndex_ = -1;
  int32_t chosenBaudRate_ = 9600;
  int refreshing_ = 0;  // display updates in progress: field changes are not user edits
  QPointer<CEditRegister> editor_;
};
