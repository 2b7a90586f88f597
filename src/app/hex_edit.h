#pragma once
// Hex input fields: only 0-9 and A-F stay, upper case.
#include <QComboBox>
#include <QLineEdit>

class CHexEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHexEdit(QWidget* parent = nullptr);

 private:
  void OnTextEdited(const QString& text);
};

// Editable drop-down whose edit part is a hex field.
class CHexComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CHexComboBox(QWidget* parent = nullptr);

 private:
  void OnTextEdited(const QString& text);
};

// Filters the text of `edit` in place after a change.
void FilterHexLineEdit(QLineEdit* edit, const QString& typed);
