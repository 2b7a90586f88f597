/*
 * Runs the "Edit Register" tool window and the arrow-only CUpDownControl it uses. The page field
 * set by AttachRegister is the target, and RefreshEditRegister copies its text into the hex field.
 * The decimal field, the arrows, the slider and the Default button all end by setting the hex
 * text, so OnHexChanged is where the target is written and the other controls are brought into
 * line. For the register named by SetSpecialRegister, the slider and arrows move through indices
 * of ModulationValues() rather than raw 0..255 values. Signal blockers and settingPosition_ keep
 * these updates from feeding back into each other.
 */
#include "registers/edit_register.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/hex_edit.h"
#include "common/hex_text.h"
#include "registers/register_model.h"

namespace {

// Takes the low byte of the parsed hex text, so the result is always 0..255.
int HexValue(const QString& text) { return static_cast<int>(ParseHexText(text.toLatin1().toStdString()) & 0xFF); }

// Two uppercase hex digits of the low byte: 10 gives "0A", and 300 gives "2C".
QString Hex2(int value) { return QString::asprintf("%02X", value & 0xFF); }

// The standard integer conversion: leading digits, else 0 (the field only takes digits).
int DecimalValue(const QString& text) {
  long long value = 0;
  for (QChar c : text) {
    if (!c.isDigit()) break;
    // Capped at 1000000 so that a long run of digits cannot overflow before the caller clamps the
    // value to 0..255.
    value = std::min<long long>(value * 10 + c.digitValue(), 1000000);
  }
  return static_cast<int>(value);
}

}  // namespace

CUpDownControl::CUpDownControl(QWidget* parent) : QAbstractSpinBox(parent) {
  // Read-only and unfocusable, so only the arrows act; stepEnabled() keeps both arrows live at any
  // position.
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setFrame(false);
}

void CUpDownControl::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum is raised to it, so SetRange(5, 2) gives 5..5. The position is
  // then pulled into the new range.
  maximum_ = std::max(minimum, maximum);
  position_ = std::clamp(position_, minimum_, maximum_);
}

void CUpDownControl::SetPosition(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void CUpDownControl::stepBy(int steps) {
  // Only the sign of the step is passed on: a step of 10 is emitted as +1.
  if (steps == 0) return;
  emit Stepped(steps > 0 ? 1 : -1);
}

QSize CUpDownControl::sizeHint() const {
  // Only the arrows: as wide as the style's up-down buttons.
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
  // The width of the style's up button plus 2, and at least 16 pixels; the height stays that of a
  // normal spin box.
  const int width = std::max(16, up.width() + 2);
  return {width, QAbstractSpinBox::sizeHint().height()};
}

CEditRegister::CEditRegister(const ReaderSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), session_(session) {
  setWindowTitle(QStringLiteral("Edit Register"));

  label_ = new QLabel(QStringLiteral("Register"));
  // Sized for the sample text, so that attaching a register with a long name does not change the
  // window's width.
  label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("Rst. Recovery Time Mult. (FFh)")));
  hex_ = new CHexEdit;
  hex_->setMaxLength(2);
  hex_->setFixedWidth(hex_->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
  decimal_ = new QLineEdit;
  decimal_->setMaxLength(3);
  // Digits only. With at most three of them the handler still clamps an entry such as 999 to 255.
  decimal_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), decimal_));
  decimal_->setFixedWidth(hex_->fontMetrics().horizontalAdvance(QStringLiteral("8888")) + 12);
  spin_ = new CUpDownControl;
  spin_->setToolTip(QStringLiteral("Edit Register value with a spin control."));
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(0, 255);
  slider_->setToolTip(QStringLiteral("Edit Register value with a sliding control."));
  description_ = new QLabel(QStringLiteral("Description"));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  description_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  description_->setMinimumHeight(description_->fontMetrics().lineSpacing() * 7 + 8);
  description_->setMargin(4);
  defaultButton_ = new QPushButton(QStringLiteral("Default"));

  auto* values = new QHBoxLayout;
  values->addWidget(hex_);
  values->addWidget(new QLabel(QStringLiteral("h")));
  values->addSpacing(10);
  values->addWidget(decimal_);
  values->addWidget(new QLabel(QStringLiteral("d")));
  values->addWidget(spin_);
  values->addSpacing(10);
  values->addWidget(slider_, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(defaultButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addLayout(values);
  layout->addWidget(description_, 1);
  layout->addLayout(bottom);
  resize(340, 290);

  connect(hex_, &QLineEdit::textChanged, this, &CEditRegister::OnHexChanged);
  connect(decimal_, &QLineEdit::textChanged, this, &CEditRegister::OnDecimalChanged);
  connect(spin_, &CUpDownControl::Stepped, this, &CEditRegister::OnSpin);
  connect(slider_, &QSlider::valueChanged, this, &CEditRegister::OnSlider);
  connect(defaultButton_, &QPushButton::clicked, this, &CEditRegister::OnDefault);

  // The window starts disabled and empty, with no target, until a register is attached and the
  // reader is open.
  ResetEditRegister();
}

bool CEditRegister::ReaderOpen() const { return session_.IsOpen(); }

void CEditRegister::SetControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{label_, hex_, decimal_, spin_, slider_, description_, defaultButton_})
    w->setEnabled(enabled);
}

void CEditRegister::SetRange(int maximum) {
  // Blocked because narrowing the range can move the slider's value. Its valueChanged would
  // otherwise reach OnSlider and overwrite the value.
  const QSignalBlocker block(slider_);
  slider_->setUpdatesEnabled(false);
  slider_->setRange(0, maximum);
  slider_->setUpdatesEnabled(true);
  spin_->SetRange(0, maximum);
}

void CEditRegister::SetPosition(int position) {
  // OnSlider checks this flag because setValue emits valueChanged. Without the flag, the position
  // would come back as a new value; for the special register, where a position is a table index,
  // it would be turned into a table value.
  settingPosition_ = true;
  slider_->setValue(position);
  spin_->SetPosition(position);
  settingPosition_ = false;
}

void CEditRegister::ShowValue(int value) {
  // Setting the hex text runs OnHexChanged, which writes the target and syncs the decimal field,
  // so the check below usually finds the decimal text already equal.
  hex_->setText(Hex2(value));
  const QString decimal = QString::number(value);
  if (decimal_->text() != decimal) decimal_->setText(decimal);
}

void CEditRegister::AttachRegister(QLineEdit* target, const QString& name, int address) {
  target_ = target;
  currentAddress_ = address;
  // Sets a label such as "Baud Rate (0Ch)". The fields are not updated until RefreshEditRegister
  // is called.
  label_->setText(name + QString::asprintf(" (%02Xh)", address & 0xFF));
}

void CEditRegister::SetRegisterHelp(const QString& help, uint8_t defaultValue) {
  defaultValue_ = defaultValue;
  // For example, a default of 10 appends " Default value is 0Ah."
  description_->setText(help + QString::asprintf(" Default value is %02Xh.", defaultValue));
}

void CEditRegister::SetSpecialRegister(int address) { specialAddress_ = address; }

void CEditRegister::EnableEditRegister() {
  SetControlsEnabled(true);
  SetRange(255);
  SetPosition(0);
}

void CEditRegister::ResetEditRegister() {
  SetControlsEnabled(false);
  target_ = nullptr;
  label_->setText(QStringLiteral("Register"));
  description_->setText(QStringLiteral("Description"));
  defaultValue_ = 0;
  currentAddress_ = -1;
  // Cleared along with everything else, so SetSpecialRegister has to be called again after each
  // open.
  specialAddress_ = -1;
  modulationIndex_ = 0;
  // Disabled and empty: the change handlers ignore this.
  hex_->clear();
  decimal_->clear();
}

void CEditRegister::UpdateEditRegister() {
  if (ReaderOpen() && target_) {
    EnableEditRegister();
  } else {
    ResetEditRegister();
  }
  // Runs in both cases. After a reset the target is null and it resets again; otherwise it sets
  // the range for the special register and loads the target's value.
  RefreshEditRegister();
}

void CEditRegister::RefreshEditRegister() {
  if (!target_) {
    ResetEditRegister();
    return;
  }
  // For the special register the slider spans the table indices, 0..kModulationSteps-1, rather
  // than the byte range.
  SetRange(IsSpecial() ? kModulationSteps - 1 : 255);
  const QString text = target_->text();
  if (hex_->text() == text) {
    // The hex field already shows the value (the previous register had the same text, or the
    // range was just reset): the slider, the spin control and the modulation step must still
    // follow it, or the next step starts from the old register's position.
    const int value = HexValue(text);
    const int index = IsSpecial() ? ModulationIndex(static_cast<uint8_t>(value)) : -1;
    if (index >= 0) modulationIndex_ = index;
    SetPosition(IsSpecial() ? modulationIndex_ : value);
  } else {
    // This runs OnHexChanged, which sets the positions. For the special register, a two-digit
    // value missing from the table is replaced there by the first table value, in the page field
    // as well.
    hex_->setText(text);
    // Only shown: the decimal field's own rule would turn an empty text into "0" and back.
    const QSignalBlocker block(decimal_);
    if (text.isEmpty()) {
      decimal_->clear();
    } else {
      const QString decimal = QString::number(HexValue(text));
      if (decimal_->text() != decimal) decimal_->setText(decimal);
    }
  }
}

void CEditRegister::OnHexChanged(const QString& typed) {
  // Ignores the clearing that ResetEditRegister does while the controls are disabled.
  if (!hex_->isEnabled() && typed.isEmpty()) return;
  QString text = typed;
  int value = HexValue(text);
  // Only a complete two-digit entry is checked against the table; a single digit still being typed
  // is left as it is.
  if (IsSpecial() && text.size() == 2 && ModulationIndex(static_cast<uint8_t>(value)) < 0) {
    modulationIndex_ = 0;
    value = ModulationValues()[0];
    text = Hex2(value);
    const QSignalBlocker block(hex_);
    hex_->setText(text);
  }
  if (IsSpecial()) {
    const int index = ModulationIndex(static_cast<uint8_t>(value));
    // A value that is not in the table keeps the previous index, so the slider stays where it was.
    if (index >= 0) modulationIndex_ = index;
    SetPosition(modulationIndex_);
  } else {
    SetPosition(value);
  }
  // Written only when the value or its emptiness differs. A target of "5" and a hex text of "05"
  // both give 5, so the page text is left unchanged and the page sees no change.
  if (target_ && (HexValue(target_->text()) != value || target_->text().isEmpty() != text.isEmpty())) {
    target_->setText(text);  // the page takes the change from its field
  }
  const QString decimal = QString::number(value);
  if (decimal_->text() != decimal) {
    const QSignalBlocker block(decimal_);
    decimal_->setText(decimal);
  }
}

void CEditRegister::OnDecimalChanged(const QString& text) {
  if (!decimal_->isEnabled()) return;
  // For example, "300" becomes 255 and the field is rewritten to "255"; an empty field becomes 0
  // and shows "0".
  const int value = std::clamp(DecimalValue(text), 0, 255);
  const QString shown = QString::number(value);
  if (text != shown) {
    const QSignalBlocker block(decimal_);
    decimal_->setText(shown);
  }
  // Setting the hex text runs OnHexChanged, which carries the value on to the target.
  if (HexValue(hex_->text()) != value || hex_->text().isEmpty()) hex_->setText(Hex2(value));
}

void CEditRegister::OnSpin(int direction) {
  if (!spin_->isEnabled()) return;
  int value = HexValue(hex_->text());
  if (IsSpecial()) {
    // Moves one table entry and takes that entry's value. The index stays within
    // 0..kModulationSteps-1, so the ends do not wrap.
    modulationIndex_ = std::clamp(modulationIndex_ + direction, 0, kModulationSteps - 1);
    value = ModulationValues()[static_cast<size_t>(modulationIndex_)];
  } else {
    // For example, FF stepped up stays FF, and 00 stepped down stays 00.
    value = std::clamp(value + direction, 0, 255);
  }
  ShowValue(value);
}

void CEditRegister::OnSlider(int position) {
  // Skips changes caused by SetPosition, and any slider movement while no reader is open.
  if (settingPosition_ || !ReaderOpen()) return;
  int value = position;
  if (IsSpecial()) {
    modulationIndex_ = std::clamp(position, 0, kModulationSteps - 1);
    value = ModulationValues()[static_cast<size_t>(modulationIndex_)];
  }
  ShowValue(value);
}

// Passes through OnHexChanged like a typed value, so the default also reaches the page field.
void CEditRegister::OnDefault() { hex_->setText(Hex2(defaultValue_)); }
