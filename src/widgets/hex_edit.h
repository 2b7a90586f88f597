#pragma once
// Hex input fields: only 0-9 and A-F stay, upper case.
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

// Filters a field's text on every change. As a validator it acts before the field reports the
// change, so textChanged and textEdited carry only the filtered text.
class CHexFieldValidator : public QValidator {
  Q_OBJECT
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

class CHexEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHexEdit(QWidget* parent = nullptr);
};

// Editable drop-down whose edit part is a hex field.
class CHexComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CHexComboBox(QWidget* parent = nullptr);
};
