/*
 * Edits a private MacroEditorModel built from the given table and redraws the whole view from it
 * after every change. Each button passes the matching edit's text to a model action, and Done
 * shows the model's refusal, if any, through the replaceable showError before calling ShowModel.
 * Selection changes in either list flow back into the model, and ShowModel's own list updates are
 * kept from looping back by the updating_ flag. Text crosses between Qt and std::string as Latin-1
 * through Q and S.
 */
#include "terminal/macro_definitions.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// A static member, so a test can swap it once for every instance of the dialog.
std::function<void(QWidget*, const QString&)> CMacroDefinitions::showError = [](QWidget* parent,
                                                                                const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Error"), text);
};

namespace {
QPushButton* MakeButton(const QString& text, const char* name, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(tip);
  // Keeps these buttons from turning into the dialog's default button when focused, so Enter does
  // not land on Add or Delete.
  button->setAutoDefault(false);
  return button;
}
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// Characters that Latin-1 cannot hold are not kept when typed text goes to the model.
std::string S(const QString& s) { return s.toLatin1().toStdString(); }
}  // namespace

CMacroDefinitions::CMacroDefinitions(const MacroTable& table, QWidget* parent) : QDialog(parent), model_(table) {
  setObjectName(QStringLiteral("macroDefinitions"));
  setWindowTitle(QStringLiteral("Macro definitions"));
  BuildControls();
  // Fills both edits from the model's starting selection.
  ShowModel(true, true);
  name_->setFocus();
}

void CMacroDefinitions::BuildControls() {
  auto* root = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  root->addLayout(columns);

  // Macro side.
  auto* macroBox = new QGroupBox(QStringLiteral("Macros"), this);
  auto* macroLayout = new QVBoxLayout(macroBox);
  macroLayout->addWidget(new QLabel(QStringLiteral("Macro name"), macroBox));
  name_ = new QLineEdit(macroBox);
  name_->setObjectName(QStringLiteral("macroName"));
  macroLayout->addWidget(name_);
  auto* macroButtons = new QHBoxLayout;
  addMacro_ = MakeButton(QStringLiteral("Add"), "addMacro", QStringLiteral("Adds a macro."), macroBox);
  modifyMacro_ =
      MakeButton(QStringLiteral("Modify"), "modifyMacro", QStringLiteral("Modifies the name of the macro."), macroBox);
  deleteMacro_ = MakeButton(QStringLiteral("Delete"), "deleteMacro", QStringLiteral("Deletes a macro."), macroBox);
  macroButtons->addWidget(addMacro_);
  macroButtons->addWidget(modifyMacro_);
  macroButtons->addWidget(deleteMacro_);
  macroLayout->addLayout(macroButtons);
  macros_ = new QListWidget(macroBox);
  macros_->setObjectName(QStringLiteral("macroList"));
  macroLayout->addWidget(macros_, 1);
  // The macro column and the command column share the width 2 : 3.
  columns->addWidget(macroBox, 2);

  // Command side.
  auto* commandBox = new QGroupBox(QStringLiteral("Commands"), this);
  auto* commandLayout = new QGridLayout(commandBox);
  commandLayout->addWidget(new QLabel(QStringLiteral("Command:Data"), commandBox), 0, 0);
  command_ = new QLineEdit(commandBox);
  command_->setObjectName(QStringLiteral("commandLine"));
  commandLayout->addWidget(command_, 1, 0);
  auto* commandButtons = new QHBoxLayout;
  addCommand_ =
      MakeButton(QStringLiteral("Add"), "addCommand", QStringLiteral("Adds a command to a macro."), commandBox);
  modifyCommand_ = MakeButton(QStringLiteral("Modify"), "modifyCommand",
                              QStringLiteral("Modifies a command of a macro."), commandBox);
  deleteCommand_ = MakeButton(QStringLiteral("Delete"), "deleteCommand",
                              QStringLiteral("Deletes a command of a macro."), commandBox);
  commandButtons->addWidget(addCommand_);
  commandButtons->addWidget(modifyCommand_);
  commandButtons->addWidget(deleteCommand_);
  commandLayout->addLayout(commandButtons, 2, 0);
  lines_ = new QListWidget(commandBox);
  lines_->setObjectName(QStringLiteral("commandList"));
  commandLayout->addWidget(lines_, 3, 0);
  auto* moves = new QVBoxLayout;
  up_ = MakeButton(QStringLiteral("Up"), "upButton", QStringLiteral("Moves a command up in the sequence."), commandBox);
  down_ = MakeButton(QStringLiteral("Down"), "downButton", QStringLiteral("Moves a command down in the sequence."),
                     commandBox);
  moves->addWidget(up_);
  moves->addWidget(down_);
  moves->addStretch();
  commandLayout->addLayout(moves, 3, 1);
  commandLayout->setRowStretch(3, 1);
  columns->addWidget(commandBox, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  root->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The last two flags say which edits take the model's selection after a successful action:
  // adding a macro keeps the typed name but refills the command edit, and deleting one refills
  // both.
  connect(addMacro_, &QPushButton::clicked, this,
          [this] { Done(model_.AddMacro(S(name_->text())), name_, false, true); });
  connect(modifyMacro_, &QPushButton::clicked, this,
          [this] { Done(model_.ModifyMacro(S(name_->text())), name_, false, false); });
  connect(deleteMacro_, &QPushButton::clicked, this, [this] { Done(model_.DeleteMacro(), name_, true, true); });
  connect(addCommand_, &QPushButton::clicked, this,
          [this] { Done(model_.AddCommand(S(command_->text())), command_, false, false); });
  connect(modifyCommand_, &QPushButton::clicked, this,
          [this] { Done(model_.ModifyCommand(S(command_->text())), command_, false, false); });
  connect(deleteCommand_, &QPushButton::clicked, this,
          [this] { Done(model_.DeleteCommand(), command_, false, true); });
  connect(up_, &QPushButton::clicked, this, [this] { Done(model_.MoveUp(), command_, false, false); });
  connect(down_, &QPushButton::clicked, this, [this] { Done(model_.MoveDown(), command_, false, false); });
  // These signals also fire while ShowModel clears and refills the lists; the handlers ignore them
  // through updating_.
  connect(macros_, &QListWidget::currentRowChanged, this, &CMacroDefinitions::OnMacroSelected);
  connect(lines_, &QListWidget::currentRowChanged, this, &CMacroDefinitions::OnLineSelected);

  resize(560, 340);
}

void CMacroDefinitions::ShowModel(bool fillNameEdit, bool fillCommandEdit) {
  // Held for the whole redraw, so clear, addItem and setCurrentRow do not come back as user
  // selections.
  updating_ = true;
  macros_->clear();
  int macroRow = -1;
  for (const auto& name : model_.Names()) {
    // The list's count before addItem is the row this name is about to get; if no name matches the
    // selection, the row stays -1.
    if (model_.SelectedMacro() == name) macroRow = macros_->count();
    macros_->addItem(Q(name));
  }
  // A row of -1 leaves the list with no current row.
  macros_->setCurrentRow(macroRow);
  lines_->clear();
  for (const auto& line : model_.Lines()) lines_->addItem(Q(line));
  lines_->setCurrentRow(model_.SelectedLine());
  if (fillNameEdit) name_->setText(model_.SelectedMacro() ? Q(*model_.SelectedMacro()) : QString());
  if (fillCommandEdit) {
    const int line = model_.SelectedLine();
    // Only a line index of 0 or more is used to read Lines(); -1 empties the edit.
    command_->setText(line >= 0 ? Q(model_.Lines()[static_cast<size_t>(line)]) : QString());
  }
  const MacroEditorButtons b = model_.Buttons();
  modifyMacro_->setEnabled(b.macroModify);
  deleteMacro_->setEnabled(b.macroDelete);
  addCommand_->setEnabled(b.commandAdd);
  modifyCommand_->setEnabled(b.commandModify);
  deleteCommand_->setEnabled(b.commandDelete);
  up_->setEnabled(b.up);
  down_->setEnabled(b.down);
  updating_ = false;
}

void CMacroDefinitions::Done(std::optional<std::string_view> refusal, QLineEdit* focus, bool fillName,
                             bool fillCommand) {
  // An empty optional means the model accepted the action; otherwise it holds the text to show.
  if (refusal) {
    showError(this, QString::fromLatin1(refusal->data(), static_cast<qsizetype>(refusal->size())));
  }
  // A refused action changed nothing: the edits keep what the user typed.
  ShowModel(fillName && !refusal, fillCommand && !refusal);
  // Focus goes back to the edit the action read, so a refused entry can be corrected and tried
  // again.
  focus->setFocus();
}

void CMacroDefinitions::OnMacroSelected() {
  if (updating_) return;
  const int row = macros_->currentRow();
  // A row of -1, as when the list is emptied, clears the model's macro selection; otherwise the
  // macro is picked by the text shown in its row.
  model_.SelectMacro(row >= 0 ? std::optional<std::string>(S(macros_->item(row)->text())) : std::nullopt);
  ShowModel(true, true);
}

void CMacroDefinitions::OnLineSelected() {
  if (updating_) return;
  model_.SelectLine(lines_->currentRow());
  // The name edit keeps what the user typed, and the command edit shows the newly selected line.
  ShowModel(false, true);
}
