#pragma once
// "Edit Register": the tool window that edits the register field of the register page that has
// the focus, with a hex field, a decimal field, an up-down control and a slider. It never talks
// to the reader; every change goes into the page's field.
#include <QAbstractSpinBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "app/reader_session.h"

#include <QLineEdit>

class QLabel;
class QPushButton;
class QSlider;
class CHexEdit;

// An up-down control: only the direction of a step counts.
class CUpDownControl : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit CUpDownControl(QWidget* parent = nullptr);
  void SetRange(int minimum, int maximum);
  void SetPosition(int position);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Position() const { return position_; }
  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void Stepped(int direction);  // +1 up, -1 down

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  int minimum_ = 0;
  int maximum_ = 255;
  int position_ = 0;
};

class CEditRegister : public QWidget {
  Q_OBJECT
 public:
  // `session` tells whether a reader is open.
  explicit CEditRegister(const ReaderSession& session, QWidget* parent = nullptr);

  // The focused field of the register page becomes the target.
  void AttachRegister(QLineEdit* target, const QString& name, int address);
  void SetRegisterHelp(const QString& help, uint8_t defaultValue);
  // The register edited through the modulation table (-1: none), after every open of a reader.
  void SetSpecialRegister(int address);
  void RefreshEditRegister();
  void EnableEditRegister();
  // All controls disabled, no target, texts back to "Register" and "Description".
  void ResetEditRegister();
  // After every open or close of the reader.
  void UpdateEditRegister();

  QLineEdit* Target() const { return target_; }
  int CurrentAddress() const { return currentAddress_; }
  int SpecialAddress() const { return specialAddress_; }
  int ModulationStep() const { return modulationIndex_; }
  QLabel* RegisterLabel() const { return label_; }
  CHexEdit* HexField() const { return hex_; }
  QLineEdit* DecimalField() const { return decimal_; }
  CUpDownControl* Spin() const { return spin_; }
  QSlider* Slider() const { return slider_; }
  QLabel* Description() const { return description_; }
  QPushButton* DefaultButton() const { return defaultButton_; }

 private:
  bool IsSpecial() const { return currentAddress_ >= 0 && currentAddress_ == specialAddress_; }
  bool ReaderOpen() const;
  void SetControlsEnabled(bool enabled);
  void SetRange(int maximum);
  void SetPosition(int position);
  void ShowValue(int value);  // hex "%02X" and decimal "%i"
  void OnHexChanged(const QString& text);
  void OnDecimalChanged(const QString& text);
  void OnSpin(int direction);
  void OnSlider(int position);
  void OnDefault();

  QLabel* label_;
  CHexEdit* hex_;
  QLineEdit* decimal_;
  CUpDownControl* spin_;
  QSlider* slider_;
  QLabel* description_;
  QPushButton* defaultButton_;

  QPointer<QLineEdit> target_;
  int currentAddress_ = -1;
  uint8_t defaultValue_ = 0;
  int specialAddress_ = -1;
  int modulationIndex_ = 0;
  bool settingPosition_ = false;
  const ReaderSession& session_;
};
