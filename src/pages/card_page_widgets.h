#pragma once
// The Qt side of the card page conventions: fields bound to a page description (input filter,
// tidying when the focus leaves, texts in and out), button states and sending.
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "pages/card_page_conventions.h"
#include "widgets/page_services.h"

class QPushButton;

// A command button of a page: caption and tool tip, disabled until the page enables it.
QPushButton* MakeCommandButton(const cardpage::CommandDescription& command);

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class CCardFields;

// The "Mifare Login" group of the card pages: Sector, Type and Key fields (given by their field
// numbers) and the Login button in one row.
QGroupBox* MakeLoginGroup(CCardFields& fields, int sector, int keyType, int key, QPushButton* login);

// Filters a field's text on every change with the field's input rule; the caret goes back
// where the selection started, one place left for every dropped character.
class CCardFieldValidator : public QValidator {
  Q_OBJECT
 public:
  CCardFieldValidator(cardpage::Input input, QObject* parent) : QValidator(parent), input_(input) {}
  State validate(QString& input, int& pos) const override;

 private:
  cardpage::Input input_;
};

// The controls of one card page, one per field of its description, in field order.
class CCardFields : public QObject {
  Q_OBJECT
 public:
  // `readerPresent` tells whether a reader device exists (for fields tidied only then).
  CCardFields(const cardpage::PageDescription& page, std::function<bool()> readerPresent, QObject* parent);

  // Creates the control of a field: an edit, or an editable drop-down with `items`, or a check
  // box with `caption` for a Check field.
  QLineEdit* AddEdit(int field);
  QComboBox* AddComboBox(int field, const std::vector<std::string_view>& items);
  QCheckBox* AddCheckBox(int field, const QString& caption);
  // For an Index field: a drop-down list, or radio buttons (one per caption, in item order)
  // laid out in the returned widget.
  QComboBox* AddList(int field, const std::vector<std::string_view>& items);
  QWidget* AddRadioGroup(int field, const std::vector<QString>& captions);
  QAbstractButton* RadioButton(int field, int item) const;
  QWidget* Control(int field) const { return controls_[static_cast<size_t>(field)]; }

  cardpage::FieldTexts Texts() const;
  std::string Text(int field) const;
  void SetTexts(const cardpage::FieldTexts& texts);
  void SetText(int field, const std::string& text);
  // The factory defaults; drop-downs go back to their first item.
  void LoadDefaults();
  // Storing writes the section, loading sets the fields from it; true when a section was read.
  bool Serialize(CSettingsArchive& archive);

 signals:
  // After a field was tidied on leaving it (also when nothing changed).
  void FieldLeft(int field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(int field, QLineEdit* edit);

  const cardpage::PageDescription& page_;
  std::function<bool()> readerPresent_;
  std::vector<QWidget*> controls_;
  std::map<int, QButtonGroup*> radioGroups_;
};

// Sets each control's enabled state from the decision (Keep leaves it).
void ApplyControlStates(const std::vector<QWidget*>& controls, const std::vector<cardpage::ControlState>& states);
// What the page knows about the open reader.
cardpage::ReaderFacts ReaderFactsOf(PageServices& services);
// Disables every control, then enables each one whose rule the open reader allows. True when
// the page must clear its ApplyPending flag (no reader port).
bool ApplyEnableRules(const std::vector<QWidget*>& controls, std::span<const cardpage::ControlRule> rules,
                      PageServices& services);
// Sends a command whose answer the terminal shows. Parameters that cannot be sent give a red
// line in the terminal log instead. False when nothing was sent.
bool SendPageCommand(PageServices& services, const cardpage::Parameters& parameters, std::string_view name);
// The login of the card pages: "select" through ExecuteCommand with its answer dropped, then
// "login" with the page's Sector, Type and Key.
void SendLogin(PageServices& services, const std::string& sector, const std::string& type, const std::string& key);
