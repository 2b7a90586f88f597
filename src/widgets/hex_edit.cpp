/*
 * Connects the hex filter to Qt's validation hook, so that a line edit and the edit part of an
 * editable combo box keep only upper-case hex digits while the user types.
 */
#include "widgets/hex_edit.h"

#include "app/dialog_logic.h"

QValidator::State CHexFieldValidator::validate(QString& input, int& pos) const {
  // `pos` is the caret after the change, where the selection now starts.
  const HexFieldEdit result = FilterHexField(input.toLatin1().toStdString(), pos);
  if (result.rewrite) {
    input = QString::fromStdString(result.text);
    pos = result.caret;
  }
  // The result is always Acceptable because the filter has already removed whatever it refuses.
  return Acceptable;
}

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) { setValidator(new CHexFieldValidator(this)); }

CHexComboBox::CHexComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setValidator(new CHexFieldValidator(this));
}
