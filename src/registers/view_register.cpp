/*
 * Shows one reader's register values as hex fields, named flag boxes, a protocol choice, a baud
 * slider and a card-type list, and keeps all of them in step with one `RegisterValues` model in
 * `values_`. Every user edit writes into `values_`, calls `MarkChanged`, and redraws the other
 * controls through `RefreshDisplay`. While `refreshing_` is above zero, the change signals that
 * those redraws cause are ignored. A reader change runs `SelectUsableTabs`, `EnableControls`, a
 * full register read and a redraw, and then attaches the edit-register window. Apply writes every
 * value and reopens the reader. The event filter records which register field or flag box has
 * focus, so that Set Register / Flag immediately can act on it.
 */
#include "registers/view_register.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/settings_format.h"
#include "common/hex_text.h"
#include "registers/edit_register.h"
#include "registers/register_commands.h"
#include "widgets/hex_edit.h"
#include "widgets/wait_cursor.h"

namespace {

// One tooltip shared by the operation-mode field and the card-type list, because both edit the
// same setting.
const QString kCardTypeTip = QStringLiteral("Defines the card type support on power up of the reader.");

// Takes only the low byte of the parsed number, so a result of 0x1FF becomes 0xFF; `MakeHexField`
// also limits the text to two characters.
uint8_t FieldValue(const QLineEdit* field) {
  return static_cast<uint8_t>(ParseHexText(field->text().toLatin1().toStdString()) & 0xFF);
}

// The width is three 'W' widths plus 14 pixels, enough for the two-character limit and the frame.
CHexEdit* MakeHexField() {
  auto* field = new CHexEdit;
  field->setMaxLength(2);
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 14);
  return field;
}

// A tab control: the tab bar over a framed panel that all tabs share.
QWidget* TabPanel(QTabBar* tabs, QLayout* content) {
  auto* panel = new QFrame;
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  panel->setLayout(content);
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  // With no margins and no spacing, the tab bar sits directly on the framed panel, so the two look
  // like one control.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs);
  layout->addWidget(panel, 1);
  return box;
}


}  // namespace

// Builds every widget and layout before connecting any signal, so the initial `setChecked`,
// `setRange` and `setText` calls run no handler. The constructor ends by clearing and enabling the
// controls for the current reader state.
CViewRegister::CViewRegister(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Register Settings"), parent) {
  // Protocol and baud rate.
  ascii_ = new QRadioButton(QStringLiteral("ASCII"));
  binary_ = new QRadioButton(QStringLiteral("Binary"));
  // ASCII is the neutral choice until a reader's protocol byte is read.
  ascii_->setChecked(true);
  auto* protocolBox = new QGroupBox(QStringLiteral("&Protocol"));
  auto* protocolLayout = new QHBoxLayout(protocolBox);
  protocolLayout->addWidget(ascii_);
  protocolLayout->addWidget(binary_);
  protocolLayout->addStretch(1);

  baudSlider_ = new QSlider(Qt::Horizontal);
  // The range stays 0..0 until `EnableControls` sets it from the highest baud code of the open
  // reader's family.
  baudSlider_->setRange(0, 0);
  baudSlider_->setPageStep(1);
  baudSlider_->setTickPosition(QSlider::TicksBelow);
  baudSlider_->setTickInterval(1);
  baudSlider_->setMinimumWidth(baudSlider_->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 20);
  baudLabel_ = new QLabel(QStringLiteral("9600 Baud"));
  // Sized for the widest label text, so the layout does not shift as the slider moves.
  baudLabel_->setMinimumWidth(baudLabel_->fontMetrics().horizontalAdvance(QStringLiteral("460800 Baud")) + 8);
  auto* baudBox = new QGroupBox(QStringLiteral("&Baud Rate"));
  auto* baudLayout = new QHBoxLayout(baudBox);
  baudLayout->addWidget(baudSlider_, 1);
  baudLayout->addWidget(baudLabel_);

  // Operation mode.
  operationModeField_ = MakeHexField();
  operationModeField_->setToolTip(kCardTypeTip);
  cardTypes_ = new QListWidget;
  cardTypes_->setSelectionMode(QAbstractItemView::MultiSelection);
  cardTypes_->setToolTip(kCardTypeTip);
  cardTypes_->setMinimumWidth(cardTypes_->fontMetrics().horizontalAdvance(QStringLiteral("ISO14443B, ICode EPC")));
  // Room for about seven list lines, plus 8 pixels for the frame.
  cardTypes_->setMinimumHeight(cardTypes_->fontMetrics().lineSpacing() * 7 + 8);
  auto* modeBox = new QGroupBox(QStringLiteral("&Operation Mode"));
  auto* modeLayout = new QVBoxLayout(modeBox);
  auto* modeFieldRow = new QHBoxLayout;
  modeFieldRow->addWidget(operationModeField_);
  modeFieldRow->addStretch(1);
  modeLayout->addLayout(modeFieldRow);
  modeLayout->addWidget(cardTypes_, 1);

  // Flags.
  flagTabs_ = new QTabBar;
  flagTabs_->setDrawBase(false);
  for (const char* name : {"Prot. 1", "Prot. 2", "Prot. 3"}) flagTabs_->addTab(QString::fromLatin1(name));
  auto* flagGrid = new QGridLayout;
  int widest = 0;
  // Bits fill a 4 x 2 grid column by column: bit 5 goes to row 5 % 4 = 1, column 5 / 4 = 1.
  for (int bit = 0; bit < 8; ++bit) {
    auto* box = new QCheckBox(QStringLiteral("Bit %1").arg(bit + 1));
    flagBoxes_[static_cast<size_t>(bit)] = box;
    flagGrid->addWidget(box, bit % 4, bit / 4);
    widest = std::max(widest, box->fontMetrics().horizontalAdvance(QStringLiteral("Dis. ISO Error Handling")));
  }
  // Room for the longest bit names of every family, so that no caption is cut.
  for (QCheckBox* box : flagBoxes_) box->setMinimumWidth(widest + 28);
  flagField_ = MakeHexField();
  auto* flagFieldRow = new QHBoxLayout;
  flagFieldRow->addWidget(flagField_);
  flagFieldRow->addStretch(1);
  // The flag hex field takes row 4, below the four rows of boxes, and spans both columns.
  flagGrid->addLayout(flagFieldRow, 4, 0, 1, 2);

  // Value registers.
  registerTabs_ = new QTabBar;
  registerTabs_->setDrawBase(false);
  for (const char* name : {"Reg. 1", "Reg. 2", "Reg. 3"}) registerTabs_->addTab(QString::fromLatin1(name));
  auto* registerGrid = new QGridLayout;
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    auto* label = new QLabel(QStringLiteral("Register"));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Binary Watchdog Timer")) + 8);
    auto* field = MakeHexField();
    // The buddy lets the label's mnemonic move focus into the field.
    label->setBuddy(field);
    registerLabels_[static_cast<size_t>(slot)] = label;
    registerFields_[static_cast<size_t>(slot)] = field;
    registerGrid->addWidget(label, slot, 0);
    registerGrid->addWidget(field, slot, 1);
  }
  // Only the label column stretches, so the hex fields keep their fixed width.
  registerGrid->setColumnStretch(0, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(protocolBox);
  left->addWidget(baudBox);
  left->addWidget(modeBox, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(TabPanel(flagTabs_, flagGrid));
  right->addWidget(TabPanel(registerTabs_, registerGrid), 1);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 2);
  // The left column gets two parts of the extra width and the right column three.
  layout->addLayout(right, 3);

  // Editing rules.
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    // The lambda captures `slot`, so one handler serves every register field.
    connect(registerFields_[static_cast<size_t>(slot)], &QLineEdit::textChanged, this,
            [this, slot] { OnRegisterFieldChanged(slot); });
    registerFields_[static_cast<size_t>(slot)]->installEventFilter(this);
  }
  for (QCheckBox* box : flagBoxes_) {
    // `clicked` fires only on user action and not on `setChecked`, so the redraws in
    // `RefreshDisplay` never reach `OnFlagBoxClicked`.
    connect(box, &QCheckBox::clicked, this, &CViewRegister::OnFlagBoxClicked);
    box->installEventFilter(this);
  }
  connect(flagField_, &QLineEdit::textChanged, this, &CViewRegister::OnFlagFieldChanged);
  connect(operationModeField_, &QLineEdit::textChanged, this, &CViewRegister::OnOperationModeFieldChanged);
  flagField_->installEventFilter(this);
  operationModeField_->installEventFilter(this);
  // `clicked` rather than `toggled`, so setting the radio buttons from the protocol byte does not
  // count as an edit.
  connect(ascii_, &QRadioButton::clicked, this, [this] { OnProtocolClicked(false); });
  connect(binary_, &QRadioButton::clicked, this, [this] { OnProtocolClicked(true); });
  // `valueChanged` also fires on `setRange` and `setValue`, which is why `OnSliderMoved` checks
  // `refreshing_`.
  connect(baudSlider_, &QSlider::valueChanged, this, &CViewRegister::OnSliderMoved);
  connect(cardTypes_, &QListWidget::itemSelectionChanged, this, &CViewRegister::OnCardTypesChanged);
  connect(flagTabs_, &QTabBar::currentChanged, this, &CViewRegister::OnFlagTabChanged);
  connect(registerTabs_, &QTabBar::currentChanged, this, &CViewRegister::OnRegisterTabChanged);

  // Starts from empty controls, then disables them because no reader is open yet.
  ClearControls();
  EnableControls();
}

// ---- Application state ----

int CViewRegister::Family() const { return std::max(0, Services().ReaderFamily()); }

bool CViewRegister::ReaderOpen() const { return Services().ReaderOpen(); }

bool CViewRegister::IsActivePage() const { return Services().IsActivePage(this); }

CEditRegister* CViewRegister::Editor() const { return editor_; }

// Only the active page may switch on Apply. Otherwise `ApplyPending` stores the change, and
// `OnSetActive` passes it on through `ApplyButtonFollowsPending`.
void CViewRegister::MarkChanged() {
  if (IsActivePage()) {
    EnableApplySettings(true);
  } else {
    ApplyPending = 1;
  }
}

void CViewRegister::SetChosenBaudRate(int code) {
  chosenBaudRate_ = BaudCodeRate(code);
}

// ---- Enabling, clearing, display ----

void CViewRegister::EnableControls() {
  const int family = Family();
  // Controls are usable only with an open reader of a known family (non-zero).
  const bool enabled = ReaderOpen() && family != 0;
  // This always switches Apply off. The tab handlers save the Apply state before calling this and
  // restore it afterwards.
  EnableApplySettings(false);
  Services().EnableDocumentCommands(enabled, ReaderOpen());
  const int group = registerTabs_->currentIndex();
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    // An address of 0 marks a slot the family does not have on the current register tab.
    const bool present = enabled && RegisterAddress(family, group, slot) != 0;
    registerFields_[static_cast<size_t>(slot)]->setEnabled(present);
    registerLabels_[static_cast<size_t>(slot)]->setEnabled(present);
  }
  const bool flags = enabled && ProtocolAddress(family, flagTabs_->currentIndex()) != 0;
  for (QCheckBox* box : flagBoxes_) box->setEnabled(flags);
  flagField_->setEnabled(flags);
  operationModeField_->setEnabled(enabled && OperationModeAddress(family, 0) != 0);
  // The card list is usable only if the family's table defines operation-mode entries.
  cardTypes_->setEnabled(enabled && !RegisterTable(family).operationModeEntries.empty());
  ascii_->setEnabled(enabled);
  binary_->setEnabled(enabled);
  flagTabs_->setEnabled(enabled);
  registerTabs_->setEnabled(enabled);
  // The guard keeps `setRange` and `setValue` from reaching `OnSliderMoved`. The slider is reset
  // to code 0 and "9600 Baud", and `RefreshDisplay` later sets the reader's real code.
  ++refreshing_;
  baudSlider_->setEnabled(enabled);
  baudSlider_->setRange(0, enabled ? HighestBaudCode(family) : 0);
  baudSlider_->setPageStep(1);
  baudSlider_->setValue(0);
  baudLabel_->setText(QStringLiteral("9600 Baud"));
  --refreshing_;
}

// Resets every control and `values_` under `refreshing_`, so the `clear` and `setText` calls
// neither write into `values_` nor mark a change.
void CViewRegister::ClearControls() {
  ++refreshing_;
  for (CHexEdit* field : registerFields_) field->clear();
  for (QLabel* label : registerLabels_) label->setText(QStringLiteral("Register"));
  flagField_->clear();
  operationModeField_->clear();
  for (int bit = 0; bit < 8; ++bit) {
    flagBoxes_[static_cast<size_t>(bit)]->setText(QStringLiteral("Bit %1").arg(bit + 1));
    flagBoxes_[static_cast<size_t>(bit)]->setChecked(false);
  }
  values_ = RegisterValues{};
  cardTypes_->clear();
  baudSlider_->setRange(0, 0);
  baudSlider_->setValue(0);
  baudLabel_->setText(QStringLiteral("9600 Baud"));
  ascii_->setChecked(true);
  --refreshing_;
}

// Skips the field being typed into, so a half-typed entry is not reformatted under the cursor. A
// field for an absent register is emptied.
void CViewRegister::ShowHex(QLineEdit* field, uint8_t value, bool present, const QLineEdit* editing) {
  if (field == editing) return;
  if (!present) {
    if (!field->text().isEmpty()) field->clear();
    return;
  }
  // A field that already holds the value keeps its text.
  if (field->text().isEmpty() || FieldValue(field) != value) field->setText(QString::asprintf("%02X", value));
}

// Redraws every control from `values_` for the current tabs. `refreshing_` makes the
// `textChanged`, `valueChanged` and selection signals this causes no-ops in the handlers.
void CViewRegister::RefreshDisplay(const QLineEdit* editing) {
  ++refreshing_;
  const int family = Family();
  const int group = registerTabs_->currentIndex();
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    const bool present = RegisterAddress(family, group, slot) != 0;
    registerLabels_[static_cast<size_t>(slot)]->setText(QString::fromStdString(RegisterName(family, group, slot)));
    ShowHex(registerFields_[static_cast<size_t>(slot)], values_.registers[group][slot], present, editing);
  }

  const int flagIndex = flagTabs_->currentIndex();
  const uint8_t flags = values_.protocol[flagIndex];
  for (int bit = 0; bit < 8; ++bit) {
    QCheckBox* box = flagBoxes_[static_cast<size_t>(bit)];
    box->setText(QString::fromStdString(ProtocolBitName(family, flagIndex, bit)));
    // `>>` binds tighter than `&`, so this tests bit `bit`: flags 0x05 checks boxes 0 and 2.
    box->setChecked((flags >> bit & 1) != 0);
  }
  ShowHex(flagField_, flags, ProtocolAddress(family, flagIndex) != 0, editing);

  ShowHex(operationModeField_, values_.operationMode[0], OperationModeAddress(family, 0) != 0, editing);
  const auto entries = RegisterTable(family).operationModeEntries;
  // The list is rebuilt only when the count or a name differs from the family's entries, so an
  // unchanged list keeps its items.
  bool sameEntries = cardTypes_->count() == static_cast<int>(entries.size());
  for (int i = 0; sameEntries && i < cardTypes_->count(); ++i)
    sameEntries = cardTypes_->item(i)->text() == QString::fromLatin1(entries[static_cast<size_t>(i)].name);
  if (!sameEntries) {
    cardTypes_->clear();
    for (const OperationModeEntry& entry : entries) cardTypes_->addItem(QString::fromLatin1(entry.name));
  }
  const std::vector<bool> selected = OperationModeSelection(family, values_);
  // Selection is applied by index, up to the shorter of the list and the selection vector.
  for (int i = 0; i < cardTypes_->count() && i < static_cast<int>(selected.size()); ++i)
    cardTypes_->item(i)->setSelected(selected[static_cast<size_t>(i)]);

  // The radio buttons always follow the mode bit of protocol byte 0, whichever flag tab is shown.
  const bool binary = (values_.protocol[0] & kProtocolModeBit) != 0;
  binary_->setChecked(binary);
  ascii_->setChecked(!binary);

  int code = 0;
  int baudGroup = 0, baudSlot = 0;
  // Families without a baud-rate register show code 0. Otherwise the code comes from that
  // register's stored byte.
  if (FindBaudRateSlot(family, baudGroup, baudSlot))
    code = BaudCodeForDisplay(family, values_.registers[baudGroup][baudSlot]);
  baudSlider_->setValue(code);
  baudLabel_->setText(QString::fromLatin1(BaudCodeText(code).data()));
  // Keeps `ChosenBaudRate` in step with the code shown.
  SetChosenBaudRate(code);
  --refreshing_;
}

// Does nothing without an edit-register window. `editor_` is a `QPointer`, so it reads as null
// once that window is destroyed. Otherwise the window gets the slot's field, name, address, help
// text and default, then redraws.
void CViewRegister::AttachEditor(int slot) {
  CEditRegister* editor = Editor();
  if (editor == nullptr) return;
  const int family = Family();
  const int group = registerTabs_->currentIndex();
  editor->AttachRegister(registerFields_[static_cast<size_t>(slot)],
                         QString::fromStdString(RegisterName(family, group, slot)),
                         RegisterAddress(family, group, slot));
  editor->SetRegisterHelp(QString::fromUtf8(RegisterHelpText(family, group, slot).data(),
                                            static_cast<int>(RegisterHelpText(family, group, slot).size())),
                          RegisterDefault(family, group, slot));
  editor->RefreshEditRegister();
}

// ---- Page hooks ----

void CViewRegister::SelectUsableTabs() {
  // The signal blockers stop `setCurrentIndex` from running the tab handlers in the middle of a
  // reader change. `OnReaderChanged` enables and redraws the controls itself afterwards. With no
  // usable reader, every tab is left enabled.
  const int family = Family();
  const bool open = ReaderOpen() && family != 0;
  const QSignalBlocker blockRegisters(registerTabs_);
  const QSignalBlocker blockFlags(flagTabs_);
  int firstGroup = -1;
  for (int group = 0; group < registerTabs_->count(); ++group) {
    bool any = false;
    for (int slot = 0; slot < kRegisterSlots; ++slot) any = any || RegisterAddress(family, group, slot) != 0;
    registerTabs_->setTabEnabled(group, !open || any);
    if (open && any && firstGroup < 0) firstGroup = group;
  }
  // A tab the new reader does not have must not stay selected.
  if (firstGroup >= 0 && !registerTabs_->isTabEnabled(registerTabs_->currentIndex())) registerTabs_->setCurrentIndex(firstGroup);
  int firstFlags = -1;
  for (int index = 0; index < flagTabs_->count(); ++index) {
    const bool present = ProtocolAddress(family, index) != 0;
    flagTabs_->setTabEnabled(index, !open || present);
    if (open && present && firstFlags < 0) firstFlags = index;
  }
  if (firstFlags >= 0 && !flagTabs_->isTabEnabled(flagTabs_->currentIndex())) flagTabs_->setCurrentIndex(firstFlags);
}

void CViewRegister::OnReaderChanged() {
  // Tabs are fixed first, so `EnableControls` and `RefreshDisplay` work on the final tab indexes.
  SelectUsableTabs();
  if (ReaderOpen()) {
    EnableControls();
    ReadAllRegisters();
    RefreshDisplay();
    if (CEditRegister* editor = Editor()) {
      // A reader without registers leaves nothing to edit, not the field of the previous reader.
      if (!registerFields_[0]->isEnabled()) editor->ResetEditRegister();
      editor->SetSpecialRegister(SpecialRegisterAddress(Family()));
    }
    // The editor is attached only when slot 0 of the chosen tab exists.
    if (registerFields_[0]->isEnabled()) AttachEditor(0);
  } else {
    EnableControls();
    ClearControls();
  }
  // Values just read from the reader, or a cleared page, leave nothing to apply.
  EnableApplySettings(false);
  ApplyPending = 0;
}

void CViewRegister::ReadAllRegisters() {
  if (!ReaderOpen()) return;
  // The `::` prefix calls the free function of the same name, not this member, which would
  // recurse.
  values_ = ::ReadAllRegisters(Services().Device(), Services().AsciiMode(), Family());
  RefreshDisplay();
}

// Polling stops before the ASCII resync and the full write, so no poll traffic mixes into the
// exchange, and starts again after the reopen.
void CViewRegister::ApplySettings() {
  if (!ReaderOpen()) return;
  PageServices& services = Services();
  services.StopPolling();
  ResyncAscii(services.Port());
  WriteAllRegisters(services.Device(), services.AsciiMode(), Family(), values_);
  EnableApplySettings(false);
  // New line settings take effect after a reset: the shell resets and reopens the reader.
  services.ReopenReader();
  services.StartPolling();
  ApplyPending = 0;
}

void CViewRegister::LoadFactoryDefaults() {
  const int family = Family();
  if (family == 0) return;
  // Defaults replace every value but reach the reader only on Apply, so the page is marked
  // changed.
  values_ = FactoryDefaults(family);
  RefreshDisplay();
  if (CEditRegister* editor = Editor()) editor->RefreshEditRegister();
  MarkChanged();
}

bool CViewRegister::HasFocusedRegisterControl() const {
  // `focusIndex_` is -1 whenever no register field or flag box has focus.
  if (!ReaderOpen() || !IsActivePage() || focusIndex_ < 0) return false;
  if (focusKind_ == FocusKind::Register)
    return RegisterImmediateNumber(Family(), registerTabs_->currentIndex(), focusIndex_) != kNoImmediate;
  if (focusKind_ == FocusKind::Flag)
    return FlagImmediateNumber(Family(), flagTabs_->currentIndex(), focusIndex_) != kNoImmediate;
  return false;
}

void CViewRegister::SetRegisterNow() {
  if (!HasFocusedRegisterControl()) return;
  PageServices& services = Services();
  services.StopPolling();
  {
    WaitCursor wait;
    ResyncAscii(services.Port());
    const int family = Family();
    if (focusKind_ == FocusKind::Register) {
      const int group = registerTabs_->currentIndex();
      const int number = RegisterImmediateNumber(family, group, focusIndex_);
      // A register sends the stored byte of the focused slot on the current tab. A flag sends the
      // state `FlagImmediateState` derives from that tab's protocol byte.
      SetRegisterImmediately(services.Device(), services.AsciiMode(), static_cast<uint8_t>(number),
                             values_.registers[group][focusIndex_]);
    } else {
      const int index = flagTabs_->currentIndex();
      const int number = FlagImmediateNumber(family, index, focusIndex_);
      SetFlagImmediately(services.Device(), services.AsciiMode(), static_cast<uint8_t>(number),
                         FlagImmediateState(values_.protocol[index], focusIndex_, number));
    }
  }
  services.StartPolling();
}

void CViewRegister::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewRegister::Serialize(CSettingsArchive& archive) {
  if (archive.IsStoring()) {
    archive.WriteString(RegisterSectionText(values_));
    return;
  }
  const RegisterValues before = values_;
  // If the section cannot be read, the display is not redrawn and nothing is marked.
  if (!ReadRegisterSection(archive.SharedText(), values_)) return;
  RefreshDisplay();
  if (CEditRegister* editor = Editor()) editor->RefreshEditRegister();
  // Loaded values are changes the reader has not seen yet.
  if (values_ != before) MarkChanged();
}

// ---- Editing ----

void CViewRegister::OnRegisterFieldChanged(int slot) {
  // Writes into the register group of the current tab. The field is passed as `editing`, so its
  // text stays as typed.
  if (refreshing_ > 0) return;
  const int group = registerTabs_->currentIndex();
  values_.registers[group][slot] = FieldValue(registerFields_[static_cast<size_t>(slot)]);
  RefreshDisplay(registerFields_[static_cast<size_t>(slot)]);
  MarkChanged();
  if (CEditRegister* editor = Editor()) editor->RefreshEditRegister();
}

void CViewRegister::OnFlagFieldChanged() {
  if (refreshing_ > 0) return;
  values_.protocol[flagTabs_->currentIndex()] = FieldValue(flagField_);
  RefreshDisplay(flagField_);
  MarkChanged();
}

void CViewRegister::OnOperationModeFieldChanged() {
  if (refreshing_ > 0) return;
  values_.operationMode[0] = FieldValue(operationModeField_);
  RefreshDisplay(operationModeField_);
  MarkChanged();
}

void CViewRegister::OnFlagBoxClicked() {
  // Builds the byte from the boxes: with boxes 0 and 3 checked, sum = 0x09, shown as "09".
  int sum = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (flagBoxes_[static_cast<size_t>(bit)]->isChecked()) sum |= 1 << bit;
  // Shown in the flag field, which takes it over as a change of that field.
  flagField_->setText(QString::asprintf("%02X", sum));
  // `setText` emits `textChanged`, which normally lets `OnFlagFieldChanged` store the sum. The
  // explicit call runs only if the stored byte still differs, for example while `refreshing_` is
  // set.
  if (FieldValue(flagField_) != values_.protocol[flagTabs_->currentIndex()]) OnFlagFieldChanged();
}

void CViewRegister::OnProtocolClicked(bool binary) {
  if (binary) {
    // The protocol choice lives in `kProtocolModeBit` of protocol byte 0.
    values_.protocol[0] |= kProtocolModeBit;
  } else {
    values_.protocol[0] &= static_cast<uint8_t>(~kProtocolModeBit);
  }
  // The flag field shows byte 0 only on tab 0. It is written under `refreshing_` so that
  // `OnFlagFieldChanged` does not store the byte a second time.
  if (flagTabs_->currentIndex() == 0) {
    ++refreshing_;
    flagField_->setText(QString::asprintf("%02X", values_.protocol[0]));
    --refreshing_;
  }
  RefreshDisplay();
  MarkChanged();
}

void CViewRegister::OnSliderMoved(int code) {
  // Ignores slider changes made in code and moves while no reader is open.
  if (refreshing_ > 0 || !ReaderOpen()) return;
  baudLabel_->setText(QString::fromLatin1(BaudCodeText(code).data()));
  SetChosenBaudRate(code);
  MarkChanged();
  int group = 0, slot = 0;
  if (!FindBaudRateSlot(Family(), group, slot)) return;
  // The slider code itself is the stored register byte, so code 3 is written as "03".
  values_.registers[group][slot] = static_cast<uint8_t>(code);
  // The field is rewritten only if its tab is showing, and under `refreshing_` so that
  // `OnRegisterFieldChanged` does not run. The editor redraws because it may show this register.
  if (registerTabs_->currentIndex() == group) {
    ++refreshing_;
    registerFields_[static_cast<size_t>(slot)]->setText(QString::asprintf("%02X", code));
    --refreshing_;
    if (CEditRegister* editor = Editor()) editor->RefreshEditRegister();
  }
}

void CViewRegister::OnCardTypesChanged() {
  if (refreshing_ > 0) return;
  const int family = Family();
  std::vector<bool> selected;
  for (int i = 0; i < cardTypes_->count(); ++i) selected.push_back(cardTypes_->item(i)->isSelected());
  // The current row tells `ApplyOperationModeSelection` which entry the user just changed. The
  // page is marked only when it reports that the values changed.
  if (ApplyOperationModeSelection(family, values_, selected, cardTypes_->currentRow())) MarkChanged();
  // Shows the result, and for shared bits or the single choice of family 2 the selection it gives.
  RefreshDisplay();
}

void CViewRegister::OnFlagTabChanged() {
  // `EnableControls` always switches Apply off, so a tab switch saves and restores both the button
  // and the pending flag.
  const uint8_t pending = ApplyPending;
  const bool applyEnabled = ApplySettingsEnabled();
  EnableControls();
  RefreshDisplay();
  EnableApplySettings(applyEnabled);
  ApplyPending = pending;
  // The focused flag box keeps its index on the new tab: it is the same box.
}

void CViewRegister::OnRegisterTabChanged() {
  const uint8_t pending = ApplyPending;
  const bool applyEnabled = ApplySettingsEnabled();
  int slot = 0;
  // Records the focused slot before `EnableControls` can disable it.
  for (int s = 0; s < kRegisterSlots; ++s)
    if (registerFields_[static_cast<size_t>(s)]->hasFocus()) slot = s;
  EnableControls();
  RefreshDisplay();
  EnableApplySettings(applyEnabled);
  ApplyPending = pending;
  CEditRegister* editor = Editor();
  if (editor == nullptr || !ReaderOpen()) return;
  editor->EnableEditRegister();
  // Attaches the editor to the nearest enabled slot at or above the old one. If slot 3 had focus
  // and slots 2 and 3 are absent on the new tab, slot 1 is used.
  for (int s = slot; s >= 0; --s) {
    if (registerFields_[static_cast<size_t>(s)]->isEnabled()) {
      AttachEditor(s);
      return;
    }
  }
  // No register on this tab: the window must not keep editing a field that now stands for an
  // empty slot.
  const int special = editor->SpecialAddress();
  editor->ResetEditRegister();
  editor->SetSpecialRegister(special);
}

void CViewRegister::PadOnFocusLoss(QLineEdit* field) {
  const QString padded = QString::fromStdString(PadHexField(field->text().toStdString()));
  // The text is replaced only with a reader open and only if padding changes it. The resulting
  // `textChanged` goes through the field's change handler.
  if (padded != field->text() && ReaderOpen()) field->setText(padded);
}

bool CViewRegister::eventFilter(QObject* watched, QEvent* event) {
  // Only focus events are inspected. All events still go on to the base class.
  if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) {
    return CPropertyPage::eventFilter(watched, event);
  }
  const bool in = event->type() == QEvent::FocusIn;
  // A menu or another window taking the keyboard leaves the field focused within this window.
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  if (!in && (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)) {
    return CPropertyPage::eventFilter(watched, event);
  }
  // A register field gaining focus attaches the editor if the field is enabled. Losing focus pads
  // the text and clears the focus record.
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    CHexEdit* field = registerFields_[static_cast<size_t>(slot)];
    if (watched != field) continue;
    if (in) {
      if (field->isEnabled()) AttachEditor(slot);
      focusKind_ = FocusKind::Register;
      focusIndex_ = slot;
    } else {
      PadOnFocusLoss(field);
      focusKind_ = FocusKind::None;
      focusIndex_ = -1;
    }
  }
  for (int bit = 0; bit < 8; ++bit) {
    if (watched != flagBoxes_[static_cast<size_t>(bit)]) continue;
    // A flag box records its bit index. That index stays valid across flag tabs, because the boxes
    // are shared.
    focusKind_ = in ? FocusKind::Flag : FocusKind::None;
    focusIndex_ = in ? bit : -1;
  }
  // The flag and operation-mode fields are padded on focus loss but are never recorded as focused.
  if (!in && (watched == flagField_ || watched == operationModeField_)) PadOnFocusLoss(static_cast<QLineEdit*>(watched));
  // Lets the shell update commands such as Set Register / Flag immediately after each focus
  // change.
  Services().UpdateCommandStates();
  return CPropertyPage::eventFilter(watched, event);
}
