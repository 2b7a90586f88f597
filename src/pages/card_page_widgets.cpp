/*
 * Connects the card-page rules to Qt widgets. CCardFields keeps one control per field in
 * controls_, indexed by field number. The Add functions create, register and initialise each
 * control, and they hand edit controls to the event filter, which tidies the text when focus
 * leaves and then emits FieldLeft. Text and SetText convert between a control and its field text.
 * Serialize uses them to take all texts out, pass them through SerializeSection, and put them back
 * after a load. The free functions collect facts about the reader, apply enable decisions to
 * widgets, and send commands, logging a red line instead when the parameters are too long.
 */
#include "pages/card_page_widgets.h"

#include <QPushButton>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

#include "app/settings_format.h"
#include "pages/card_page_layout.h"
#include "link/reader_link.h"
#include "widgets/hex_edit.h"
#include "widgets/wait_cursor.h"

using cardpage::Input;

// Because the text is rewritten to what the filter keeps, the result is always Acceptable. For a
// HexAnyCase field, "aZb" with the caret at 2 becomes "ab" with the caret at 1. A Check field's
// empty text becomes "0": the kept text is longer, so dropped is negative and the caret does not
// move.
QValidator::State CCardFieldValidator::validate(QString& input, int& pos) const {
  const std::string typed = input.toLatin1().toStdString();
  const std::string kept = cardpage::FilterInput(typed, input_);
  if (kept != typed) {
    const int dropped = static_cast<int>(typed.size()) - static_cast<int>(kept.size());
    input = QString::fromLatin1(kept.data(), static_cast<qsizetype>(kept.size()));
    pos = std::clamp(pos - (dropped > 0 ? dropped : 0), 0, static_cast<int>(input.size()));
  }
  return Acceptable;
}

QPushButton* MakeCommandButton(const cardpage::CommandDescription& command) {
  auto* button = new QPushButton(QString::fromLatin1(command.caption.data(), static_cast<qsizetype>(command.caption.size())));
  if (!command.toolTip.empty()) {
    button->setToolTip(QString::fromLatin1(command.toolTip.data(), static_cast<qsizetype>(command.toolTip.size())));
  }
  // Buttons start disabled and are only enabled later through ApplyControlStates.
  button->setEnabled(false);
  return button;
}

// sector, keyType and key are field numbers in the page description that fields was built with.
// The stretch on column 7 keeps the row packed to the left.
QGroupBox* MakeLoginGroup(CCardFields& fields, int sector, int keyType, int key, QPushButton* login) {
  std::vector<std::string_view> keys(std::begin(cardpage::kPresetKeys), std::end(cardpage::kPresetKeys));
  std::vector<std::string_view> types(std::begin(cardpage::kKeyTypes), std::end(cardpage::kKeyTypes));

  auto* group = new QGroupBox(QStringLiteral("Mifare Login"));
  auto* grid = new QGridLayout(group);
  grid->addWidget(CardLabel("Sector"), 0, 0);
  grid->addWidget(fields.AddEdit(sector), 0, 1);
  grid->addWidget(CardLabel("Type"), 0, 2);
  QComboBox* type = fields.AddComboBox(keyType, types);
  type->setMinimumContentsLength(3);
  grid->addWidget(type, 0, 3);
  grid->addWidget(CardLabel("Key"), 0, 4);
  QComboBox* keyBox = fields.AddComboBox(key, keys);
  keyBox->setMinimumContentsLength(14);
  grid->addWidget(keyBox, 0, 5);
  grid->addWidget(login, 0, 6);
  grid->setColumnStretch(7, 1);
  FitDigits(fields.Control(sector), 2);
  return group;
}

CCardFields::CCardFields(const cardpage::PageDescription& page, std::function<bool()> readerPresent, QObject* parent)
    : QObject(parent), page_(page), readerPresent_(std::move(readerPresent)), controls_(page.fields.size(), nullptr) {}

QLineEdit* CCardFields::AddEdit(int field) {
  const cardpage::FieldDescription& rule = page_.fields[static_cast<size_t>(field)];
  // Upper-case hex fields are the shell's hex edits; the others filter with their own rule.
  QLineEdit* edit = rule.input == Input::HexUpper ? new CHexEdit : new QLineEdit;
  if (rule.input != Input::HexUpper) edit->setValidator(new CCardFieldValidator(rule.input, edit));
  if (rule.limit > 0) edit->setMaxLength(rule.limit);
  edit->setText(QString::fromLatin1(rule.initial.data(), static_cast<qsizetype>(rule.initial.size())));
  controls_[static_cast<size_t>(field)] = edit;
  // Only edit controls are watched, so only they are tidied and send FieldLeft.
  Watch(field, edit);
  return edit;
}

QComboBox* CCardFields::AddComboBox(int field, const std::vector<std::string_view>& items) {
  const cardpage::FieldDescription& rule = page_.fields[static_cast<size_t>(field)];
  auto* combo = new CHexComboBox;
  for (std::string_view item : items) combo->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
  if (rule.input != Input::HexUpper) combo->setValidator(new CCardFieldValidator(rule.input, combo));
  if (rule.limit > 0) combo->lineEdit()->setMaxLength(rule.limit);
  // The drop-down starts at its first item, not at the field's initial text.
  combo->setCurrentIndex(0);
  controls_[static_cast<size_t>(field)] = combo;
  Watch(field, combo->lineEdit());
  return combo;
}

QCheckBox* CCardFields::AddCheckBox(int field, const QString& caption) {
  auto* box = new QCheckBox(caption);
  // The box is checked only when the initial text is exactly "1".
  box->setChecked(page_.fields[static_cast<size_t>(field)].initial == "1");
  controls_[static_cast<size_t>(field)] = box;
  return box;
}

QComboBox* CCardFields::AddList(int field, const std::vector<std::string_view>& items) {
  auto* combo = new QComboBox;
  for (std::string_view item : items) combo->addItem(QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())));
  controls_[static_cast<size_t>(field)] = combo;
  // For an Index field, SetText takes the initial text as an item number and selects that item.
  SetText(field, std::string(page_.fields[static_cast<size_t>(field)].initial));
  return combo;
}

QWidget* CCardFields::AddRadioGroup(int field, const std::vector<QString>& captions) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(holder);
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* radio = new QRadioButton(captions[i]);
    // Each button's id is its caption's position, so checkedId gives the item number that Text
    // reports.
    group->addButton(radio, static_cast<int>(i));
    layout->addWidget(radio);
  }
  layout->addStretch(1);
  controls_[static_cast<size_t>(field)] = holder;
  radioGroups_[field] = group;
  SetText(field, std::string(page_.fields[static_cast<size_t>(field)].initial));
  return holder;
}

QAbstractButton* CCardFields::RadioButton(int field, int item) const {
  const auto found = radioGroups_.find(field);
  // Returns nullptr when the field has no radio group, and QButtonGroup::button returns nullptr
  // for an item it lacks.
  return found == radioGroups_.end() ? nullptr : found->second->button(item);
}

void CCardFields::Watch(int field, QLineEdit* edit) {
  // The property carries the field number to eventFilter, where focus-out reads it back.
  edit->setProperty("cardField", field);
  edit->installEventFilter(this);
}

bool CCardFields::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // The drop-downs open their list with the down-arrow key instead of stepping through it.
    auto* combo = qobject_cast<QComboBox*>(watched->parent());
    const auto* key = static_cast<QKeyEvent*>(event);
    if (combo && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      combo->showPopup();
      // Returning true consumes the key, so the combo does not step to the next item.
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const QVariant field = watched->property("cardField");
    if (edit && field.isValid()) {
      const int index = field.toInt();
      const std::string text = edit->text().toLatin1().toStdString();
      const std::string tidied =
          cardpage::TidyText(text, page_.fields[static_cast<size_t>(index)], readerPresent_ && readerPresent_());
      // The text is written back only when tidying changed it, but FieldLeft is emitted either
      // way.
      if (tidied != text) edit->setText(QString::fromLatin1(tidied.data(), static_cast<qsizetype>(tidied.size())));
      emit FieldLeft(index);
    }
  }
  // Every event, including focus-out, still goes on to the base handler.
  return QObject::eventFilter(watched, event);
}

std::string CCardFields::Text(int field) const {
  QWidget* control = controls_[static_cast<size_t>(field)];
  if (page_.fields[static_cast<size_t>(field)].input == Input::Index) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) return std::to_string(combo->currentIndex());
    const auto group = radioGroups_.find(field);
    // checkedId is -1 when no radio button is checked, and that is reported as "0", as is a field
    // with no group.
    return group == radioGroups_.end() ? std::string("0") : std::to_string(std::max(0, group->second->checkedId()));
  }
  if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toLatin1().toStdString();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toLatin1().toStdString();
  // A null or unknown control gives an empty text.
  return {};
}

cardpage::FieldTexts CCardFields::Texts() const {
  cardpage::FieldTexts texts;
  for (size_t i = 0; i < controls_.size(); ++i) texts.push_back(Text(static_cast<int>(i)));
  return texts;
}

void CCardFields::SetText(int field, const std::string& text) {
  QWidget* control = controls_[static_cast<size_t>(field)];
  const QString value = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  if (page_.fields[static_cast<size_t>(field)].input == Input::Index) {
    const int item = settings::ToInt(text);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      combo->setCurrentIndex(item);
    } else if (const auto group = radioGroups_.find(field); group != radioGroups_.end()) {
      // An item number with no button leaves the current choice as it is.
      if (QAbstractButton* button = group->second->button(item)) button->setChecked(true);
    }
    return;
  }
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    box->setChecked(text == "1");
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setEditText(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(value);
  }
}

void CCardFields::SetTexts(const cardpage::FieldTexts& texts) {
  // Texts beyond the controls are ignored, and a shorter list leaves the remaining fields
  // unchanged.
  for (size_t i = 0; i < texts.size() && i < controls_.size(); ++i) SetText(static_cast<int>(i), texts[i]);
}

void CCardFields::LoadDefaults() {
  const cardpage::FieldTexts defaults = cardpage::Defaults(page_);
  for (size_t i = 0; i < controls_.size(); ++i) {
    auto* combo = qobject_cast<QComboBox*>(controls_[i]);
    // Editable drop-downs go back to their first item's text instead of the field's initial text.
    // Lists from AddList are not editable, so they take the else branch.
    if (combo && combo->isEditable() && combo->count() > 0) {
      combo->setCurrentIndex(0);
      combo->setEditText(combo->itemText(0));
    } else {
      SetText(static_cast<int>(i), defaults[i]);
    }
  }
}

bool CCardFields::Serialize(CSettingsArchive& archive) {
  // Reading the current texts first means keys missing from a loaded section keep what the
  // controls show now.
  cardpage::FieldTexts texts = Texts();
  // Returns false both after storing and when the section is missing on load, and in either case
  // the controls are not touched.
  if (!cardpage::SerializeSection(archive, page_, texts)) return false;
  SetTexts(texts);
  return true;
}

void ApplyControlStates(const std::vector<QWidget*>& controls, const std::vector<cardpage::ControlState>& states) {
  for (size_t i = 0; i < controls.size() && i < states.size(); ++i) {
    // Null controls and Keep decisions are skipped. The loop stops at the shorter of the two
    // lists.
    if (states[i] == cardpage::ControlState::Keep || controls[i] == nullptr) continue;
    controls[i]->setEnabled(states[i] == cardpage::ControlState::Enable);
  }
}

cardpage::ReaderFacts ReaderFactsOf(PageServices& services) {
  cardpage::ReaderFacts facts;
  facts.port = services.Port() != nullptr;
  facts.device = services.Device() != nullptr;
  facts.family = services.ReaderFamily();
  CReaderDevice* device = services.Device();
  // The lambda captures the device pointer as it is now. DecideEnable calls it only when device is
  // true, so it never sees a null device.
  facts.supported = [device](std::string_view name) { return IsCommandSupported(name, device); };
  return facts;
}

bool ApplyEnableRules(const std::vector<QWidget*>& controls, std::span<const cardpage::ControlRule> rules,
                      PageServices& services) {
  bool clearPending = false;
  // This always uses DisableFirst, so every control ends up either enabled or disabled, never
  // kept.
  ApplyControlStates(controls, cardpage::DecideEnable(rules, cardpage::EnableRule::DisableFirst,
                                                      ReaderFactsOf(services), &clearPending));
  return clearPending;
}

bool SendPageCommand(PageServices& services, const cardpage::Parameters& parameters, std::string_view name) {
  if (!parameters.ok) {
    services.LogAnswer(parameters.error, false, ColourRed);
    return false;
  }
  // The wait cursor lasts for the whole send. The result is true only when SendCommand returns
  // nonzero.
  WaitCursor wait;
  return SendCommand(services.Device(), parameters.data, name) != 0;
}

void SendLogin(PageServices& services, const std::string& sector, const std::string& type, const std::string& key) {
  const bool ascii = services.AsciiMode();
  const cardpage::Parameters login = cardpage::LoginParameters(sector, type, key, ascii);
  // The login parameters are checked before "select", so parameters that are too long send nothing
  // at all.
  if (!login.ok) {
    services.LogAnswer(login.error, false, ColourRed);
    return;
  }
  WaitCursor wait;
  std::string answer;
  // An empty builder gives empty text in ASCII mode and a single zero count byte in binary mode.
  // The answer is dropped.
  ExecuteCommand(cardpage::ParameterBuilder(ascii).Finish().data, "select", services.Device(), answer);
  // Whether "login" succeeds is not reported to the caller.
  SendCommand(services.Device(), login.data, "login");
}
