/*
 * Three connection dialogs, each keeping its own values: a manual protocol and baud choice, a
 * station ID chooser, and a communication timeout editor. The comm settings dialog writes its
 * public protocol and baudRate fields as soon as a radio button is clicked, sets its buttons from
 * those fields each time it is shown, and puts them back in exec when the dialog is not accepted.
 * The station chooser stores every selection at once through StoreChosenStationId. The timeout
 * dialog keeps a slider and a text field in step with each other, and takes its result from the
 * text on OK.
 */
#include "app/connection_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include "app/dialog_logic.h"

namespace {
// The window flags every dialog here is built with: a dialog with a title and a close button hint.
Qt::WindowFlags DialogFlags() { return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; }
}  // namespace

CCommSettings::CCommSettings(QWidget* parent) : QDialog(parent, DialogFlags()) {
  setWindowTitle(QStringLiteral("Open Reader manual"));
  auto* protocolBox = new QGroupBox(QStringLiteral("Protocol"));
  auto* protocolLayout = new QVBoxLayout(protocolBox);
  protocolGroup_ = new QButtonGroup(this);
  // The button ids 0 and 1 are the values the click handler stores in protocol, so ASCII is 0 and
  // Binary is 1.
  int id = 0;
  for (const char* text : {"ASCII Mode", "Binary Mode"}) {
    auto* button = new QRadioButton(QString::fromLatin1(text));
    protocolGroup_->addButton(button, id++);
    protocolLayout->addWidget(button);
  }
  protocolLayout->addStretch();

  auto* baudBox = new QGroupBox(QStringLiteral("Baud Rate"));
  auto* baudLayout = new QVBoxLayout(baudBox);
  baudGroup_ = new QButtonGroup(this);
  for (size_t i = 0; i < kManualBaudRates.size(); ++i) {
    auto* button = new QRadioButton(QString::number(kManualBaudRates[i]));
    // Each button's id is its index into kManualBaudRates, which the click handler uses to look up
    // the rate.
    baudGroup_->addButton(button, static_cast<int>(i));
    baudLayout->addWidget(button);
  }

  connect(protocolGroup_, &QButtonGroup::idClicked, this, [this](int which) { protocol = static_cast<uint8_t>(which); });
  connect(baudGroup_, &QButtonGroup::idClicked, this,
          [this](int which) { baudRate = kManualBaudRates[static_cast<size_t>(which)]; });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* groups = new QHBoxLayout;
  groups->addWidget(protocolBox);
  groups->addWidget(baudBox);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(groups);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CCommSettings::CheckButtonsFromValues() {
  // button() is dereferenced without a check, so BaudButtonIndex has to return an index that
  // exists in kManualBaudRates.
  protocolGroup_->button(BinaryModeChecked(protocol) ? 1 : 0)->setChecked(true);
  baudGroup_->button(BaudButtonIndex(baudRate))->setChecked(true);
}

void CCommSettings::showEvent(QShowEvent* event) {
  // Runs on every show, so values the caller sets after construction are reflected in the buttons.
  CheckButtonsFromValues();
  QDialog::showEvent(event);
}

int CCommSettings::exec() {
  // Cancel changes nothing: the values the caller set come back.
  const int32_t savedBaud = baudRate;
  const uint8_t savedProtocol = protocol;
  const int result = QDialog::exec();
  if (result != QDialog::Accepted) {
    baudRate = savedBaud;
    protocol = savedProtocol;
  }
  return result;
}

CSelectStationID::CSelectStationID(std::vector<uint8_t> list, QWidget* parent)
    : QDialog(parent, DialogFlags()), list_(std::move(list)) {
  setWindowTitle(QStringLiteral("Select Station ID"));
  choice_ = new QComboBox;
  for (const std::string& entry : StationIdEntries(list_)) choice_->addItem(QString::fromStdString(entry));
  // The first entry is stored here directly, so accepting without touching the list still stores a
  // station. The signal is connected only afterwards, so this call is not repeated through it.
  if (choice_->count() > 0) {
    choice_->setCurrentIndex(0);
    OnSelectionChanged(0);
  }
  connect(choice_, &QComboBox::currentIndexChanged, this, &CSelectStationID::OnSelectionChanged);

  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("More than one reader detected on the communication device.")));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Select the station ID:")));
  row->addWidget(choice_, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSelectStationID::OnSelectionChanged(int index) {
  // An index of -1 comes from a list that has become empty; there is no entry to store.
  if (index < 0) return;
  StoreChosenStationId(list_, StationIdFromEntry(choice_->itemText(index).toStdString()));
}

CSetTimeout::CSetTimeout(int timeoutMs, QWidget* parent) : QDialog(parent, DialogFlags()), timeout_(timeoutMs) {
  setWindowTitle(QStringLiteral("Set Communication Timeout"));
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setRange(kMinTimeoutMs, kMaxTimeoutMs);
  slider_->setPageStep(500);
  slider_->setMinimumWidth(220);
  // The slider is clamped to its range, but the field shows the raw value. For a timeoutMs above
  // kMaxTimeoutMs, the two start out different.
  slider_->setValue(ClampTimeout(timeoutMs));
  field_ = new QLineEdit(QString::number(timeoutMs));
  // Four typed digits at most; the validator (unlike a length limit) keeps a longer text the
  // slider writes.
  field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field_));
  field_->setFixedWidth(field_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
  field_->setAlignment(Qt::AlignRight);
  connect(slider_, &QSlider::valueChanged, this, &CSetTimeout::OnSliderMoved);
  connect(field_, &QLineEdit::textEdited, this, &CSetTimeout::OnTextEdited);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSetTimeout::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(slider_, 1);
  row->addWidget(field_);
  row->addWidget(new QLabel(QStringLiteral("ms")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSetTimeout::OnSliderMoved(int value) {
  // The guard is what keeps typing intact. In OnTextEdited, setValue emits valueChanged, which
  // would otherwise replace the text being typed with the slider's clamped value. setText does not
  // emit textEdited, so that direction does not loop anyway.
  if (updating_) return;
  updating_ = true;
  field_->setText(QString::number(value));
  updating_ = false;
}

void CSetTimeout::OnTextEdited(const QString& text) {
  if (updating_) return;
  updating_ = true;
  slider_->setValue(TimeoutFromText(text.toStdString()));
  updating_ = false;
}

void CSetTimeout::accept() {
  // The result comes from the field's text through TimeoutFromText, not from the slider position.
  timeout_ = TimeoutFromText(field_->text().toStdString());
  QDialog::accept();
}
