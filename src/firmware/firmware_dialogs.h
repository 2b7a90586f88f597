#pragma once
// The two small dialogs of the firmware update: the file's password and the bootloader PIN.
#include <QDialog>

class QLineEdit;

class CPassword : public QDialog {
  Q_OBJECT
 public:
  explicit CPassword(QWidget* parent = nullptr);
  ~CPassword() override;
  QLineEdit* Edit() const { return edit_; }
  // The text as confirmed with OK; the caller wipes it after use.
  QString Password() const { return password_; }
  void accept() override;

 private:
  QLineEdit* edit_;
  QString password_;
};

class CPINCode : public QDialog {
  Q_OBJECT
 public:
  explicit CPINCode(QWidget* parent = nullptr);
  QLineEdit* Edit() const { return edit_; }
  QString Pin() const { return pin_; }

 private:
  QLineEdit* edit_;
  QString pin_;
};

// Overwrites the characters of a string before it is released.
void WipeString(QString& text);
