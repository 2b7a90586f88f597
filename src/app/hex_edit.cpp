/*
 * Hex line edits and editable combo boxes pass each user edit to FilterHexLineEdit, which rewrites
 * the text through FilterHexField; the widget then re-emits its change signal with the filtered
 * text.
 */
#include "app/hex_edit.h"

#include "app/dialog_logic.h"

void FilterHexLineEdit(QLineEdit* edit, const QString& typed) {
  // After typing the caret sits where the selection starts.
  const int selectionStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const HexFieldEdit result = FilterHexField(typed.toLatin1().toStdString(), selectionStart);
  // Unchanged text is left alone, so the caret and selection stay as typed.
  if (!result.rewrite && typed.size() == static_cast<int>(result.text.size())) return;
  // With signals blocked, setText sends no textChanged, so the only one for the filtered text is
  // the one the caller emits.
  const QSignalBlocker block(edit);
  edit->setText(QString::fromStdString(result.text));
  edit->setCursorPosition(result.caret);
}

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, &CHexEdit::OnTextEdited);
}

void CHexEdit::OnTextEdited(const QString& text) {
  FilterHexLineEdit(this, text);
  // Listeners of textChanged see the filtered text once more.
  if (this->text() != text) emit textChanged(this->text());
}

CHexComboBox::CHexComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CHexComboBox::OnTextEdited);
}

void CHexComboBox::OnTextEdited(const QString& text) {
  FilterHexLineEdit(lineEdit(), text);
  if (lineEdit()->text() != text) emit editTextChanged(lineEdit()->text());
}
