/*
 * Builds the DES tool window and wires it to the formatting and cipher functions of
 * des_tool_logic. The key and data are editable combo boxes in a fixed-width font. When one of
 * them loses the focus, an event filter pads its text with zeros, and for the key it also
 * refreshes the two strength labels. Encrypt and Decrypt read both boxes, push their texts onto
 * the histories and show the 16-digit result in a read-only field.
 */
#include "tools/des_tool.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/des_tool_logic.h"

namespace {

// Makes an editable combo box that holds at most limit characters and starts at sixteen zeros.
// NoInsert stops Enter from adding list items, because the list is rebuilt only from the history
// in Remember.
QComboBox* HexBox(int limit, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setMaxLength(limit);
  box->lineEdit()->setText(QStringLiteral("0000000000000000"));
  box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Room for the longest text the box takes.
  const int width = box->fontMetrics().horizontalAdvance(QString(limit + 2, QLatin1Char('0')));
  box->setMinimumWidth(width + 40);
  return box;
}

}  // namespace

CDESTool::CDESTool(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("DES Encryption / Decryption"));
  setObjectName(QStringLiteral("CDESTool"));

  // The key box takes 32 digits so it can hold a triple DES key; the data box takes 16.
  key_ = HexBox(static_cast<int>(kDesKeyTextLimit), this);
  data_ = HexBox(static_cast<int>(kDesDataTextLimit), this);
  result_ = new QLineEdit(this);
  result_->setReadOnly(true);
  result_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  encrypt_ = new QPushButton(QStringLiteral("&Encrypt"), this);
  encrypt_->setToolTip(QStringLiteral("Encrypts data with DES or 3DES algorithm."));
  decrypt_ = new QPushButton(QStringLiteral("&Decrypt"), this);
  decrypt_->setToolTip(QStringLiteral("Decrypts data with DES or 3DES algorithm."));
  // Both verdict labels show "N/A" until the key box first loses the focus.
  left_ = new QLabel(QStringLiteral("N/A"), this);
  right_ = new QLabel(QStringLiteral("N/A"), this);
  for (QLabel* label : {left_, right_}) {
    // Wide enough for the longest verdict, "SEMI WEAK".
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SEMI WEAK")) + 8);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

  // The & marks give Alt shortcuts, and setBuddy sends each shortcut to the widget the label
  // names.
  auto* keyLabel = new QLabel(QStringLiteral("&Key (8/16 Bytes)"), this);
  keyLabel->setBuddy(key_);
  auto* dataLabel = new QLabel(QStringLiteral("D&ata (8 Bytes)"), this);
  dataLabel->setBuddy(data_);
  auto* resultLabel = new QLabel(QStringLiteral("&Result (8 Bytes)"), this);
  resultLabel->setBuddy(result_);

  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(new QLabel(QStringLiteral("LSB"), this));
  keyRow->addWidget(key_, 1);
  keyRow->addWidget(new QLabel(QStringLiteral("MSB"), this));

  auto* strength = new QGroupBox(QStringLiteral("Key Strength"), this);
  auto* strengthRow = new QHBoxLayout(strength);
  strengthRow->addWidget(new QLabel(QStringLiteral("L"), strength));
  strengthRow->addWidget(left_);
  strengthRow->addSpacing(12);
  strengthRow->addWidget(new QLabel(QStringLiteral("R"), strength));
  strengthRow->addWidget(right_);
  strengthRow->addStretch(1);

  // Encrypt sits beside the data box and Decrypt beside the result field, but both read their
  // input from the data box.
  auto* grid = new QGridLayout;
  grid->addWidget(dataLabel, 0, 0, 1, 2);
  grid->addWidget(data_, 1, 0);
  grid->addWidget(encrypt_, 1, 1);
  grid->addWidget(resultLabel, 2, 0, 1, 2);
  grid->addWidget(result_, 3, 0);
  grid->addWidget(decrypt_, 3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(keyLabel);
  layout->addLayout(keyRow);
  layout->addLayout(grid);
  layout->addWidget(strength);
  // SetFixedSize pins the window to the layout's size hint, so the window cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(encrypt_, &QPushButton::clicked, this, &CDESTool::OnEncrypt);
  connect(decrypt_, &QPushButton::clicked, this, &CDESTool::OnDecrypt);
  // These filters let eventFilter format each box when it loses the focus.
  key_->installEventFilter(this);
  data_->installEventFilter(this);
}

// Formats the box that lost the focus, then returns the base class result so the event still
// reaches the box.
bool CDESTool::eventFilter(QObject* watched, QEvent* event) {
  // Opening the drop-down list is not leaving the box.
  if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    if (watched == key_) FormatKey();
    if (watched == data_) FormatData();
  }
  return QWidget::eventFilter(watched, event);
}

// Pads the key, writes it back, and sets the L and R labels from the padded text; R stays "N/A"
// unless the key has 32 digits.
void CDESTool::FormatKey() {
  const std::string key = FormatDesKeyText(key_->currentText().toStdString());
  key_->setEditText(QString::fromStdString(key));
  const DesKeyStrength strength = DesToolKeyStrength(key);
  left_->setText(QString::fromStdString(strength.left));
  right_->setText(QString::fromStdString(strength.right));
}

void CDESTool::FormatData() {
  data_->setEditText(QString::fromStdString(FormatDesDataText(data_->currentText().toStdString())));
}

// Moves text to the top of the history and rebuilds the list from it. Signals are blocked so that
// clearing and refilling the list emit no change signals. setEditText then puts the typed text
// back over item 0. Example: history {A, B} with text B gives {B, A}.
void CDESTool::Remember(QComboBox* box, QStringList& history, const QString& text) {
  PushHistory(history, text);
  box->blockSignals(true);
  box->clear();
  box->addItems(history);
  box->setCurrentIndex(0);
  box->setEditText(text);
  box->blockSignals(false);
}

// Takes the texts before Remember clears the boxes and uses them as they stand. Padding happens
// only on focus-out, and triple DES is chosen when the key text has exactly 32 characters.
void CDESTool::Crypt(bool encrypt) {
  const QString key = key_->currentText();
  const QString data = data_->currentText();
  Remember(key_, keyHistory_, key);
  Remember(data_, dataHistory_, data);
  result_->setText(QString::fromStdString(DesToolCrypt(key.toStdString(), data.toStdString(), encrypt)));
}
