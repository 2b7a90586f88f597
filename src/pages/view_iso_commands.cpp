/*
 * Builds the ISO Commands page, where each button sends one command that iso_commands_page builds
 * from the texts in fields_. The constructor makes one button per command, groups the buttons by
 * standard, and lays out the ISO 7816 fields below them. The instruction list and the INS field
 * are kept in step in both directions. OnReaderChanged decides which buttons are enabled, may
 * clear ApplyPending, and writes a default Flags value whenever a port is present.
 */
#include "pages/view_iso_commands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace iso = iso_commands_page;

namespace {

// Wraps a Latin-1 C string in a new QLabel.
QLabel* Label(const char* text) { return new QLabel(QString::fromLatin1(text)); }

}  // namespace

CViewIsoCommands::CViewIsoCommands(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("ISO Commands"), parent),
      fields_(new CCardFields(iso::kPage, [this] { return Services().Device() != nullptr; }, this)),
      instructions_(new QComboBox) {
  // The click lambda captures c by value, so each button runs its own command.
  for (int c = 0; c < iso::CommandCount; ++c) {
    auto* button = MakeCommandButton(iso::kCommands[static_cast<size_t>(c)]);
    connect(button, &QPushButton::clicked, this, [this, c] { Run(static_cast<iso::Command>(c)); });
    buttons_[static_cast<size_t>(c)] = button;
  }
  // Items are added in kInstructions order, so a list index is the value that InsForInstruction
  // and InstructionForIns work with.
  for (const iso::Instruction& item : iso::kInstructions) {
    instructions_->addItem(QString::fromLatin1(item.text.data(), static_cast<qsizetype>(item.text.size())));
  }

  auto* typeA = new QGroupBox(QStringLiteral("ISO 14443 A"));
  auto* aRow = new QHBoxLayout(typeA);
  // Each group box holds the buttons of its own standard; Send sits in the ISO 7816 grid instead.
  for (iso::Command c : {iso::ReqA, iso::WakeUpA, iso::HaltA, iso::Rats, iso::Pps}) aRow->addWidget(buttons_[c]);
  auto* typeB = new QGroupBox(QStringLiteral("ISO 14443 B"));
  auto* bRow = new QHBoxLayout(typeB);
  for (iso::Command c : {iso::ReqB, iso::WakeUpB, iso::Deselect}) bRow->addWidget(buttons_[c]);
  auto* vicinity = new QGroupBox(QStringLiteral("ISO 15693"));
  auto* vRow = new QHBoxLayout(vicinity);
  vRow->addWidget(buttons_[iso::Inventory]);

  auto* apdu = new QGroupBox(QStringLiteral("ISO 7816"));
  auto* grid = new QGridLayout(apdu);
  grid->addWidget(Label("PCB + [CID] + [NAD]:"), 0, 0);
  grid->addWidget(fields_->AddEdit(iso::Flags), 0, 1);
  grid->addWidget(Label("CLA"), 1, 0);
  grid->addWidget(fields_->AddEdit(iso::Cla), 1, 1);
  grid->addWidget(Label("INS"), 2, 0);
  grid->addWidget(fields_->AddEdit(iso::Ins), 2, 1);
  grid->addWidget(instructions_, 2, 2);
  grid->addWidget(Label("P1"), 3, 0);
  grid->addWidget(fields_->AddEdit(iso::P1), 3, 1);
  grid->addWidget(Label("P2"), 4, 0);
  grid->addWidget(fields_->AddEdit(iso::P2), 4, 1);
  grid->addWidget(Label("Lc"), 5, 0);
  grid->addWidget(fields_->AddEdit(iso::Lc), 5, 1);
  grid->addWidget(Label("Data"), 6, 0);
  grid->addWidget(fields_->AddEdit(iso::Data), 6, 1, 1, 3);
  grid->addWidget(Label("Le"), 7, 0);
  grid->addWidget(fields_->AddEdit(iso::Le), 7, 1);
  grid->addWidget(buttons_[iso::Send], 7, 2, Qt::AlignLeft);
  grid->setColumnStretch(3, 1);
  // Short hex fields are capped at eight 'D' widths plus 12 pixels. Data spans into the stretching
  // column and is left wide.
  for (int f : {iso::Flags, iso::Cla, iso::Ins, iso::P1, iso::P2, iso::Lc, iso::Le}) {
    auto* edit = static_cast<QLineEdit*>(fields_->Control(f));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 12);
  }

  auto* top = new QHBoxLayout;
  // The stretch factors 5, 3 and 1 match the number of buttons in each box.
  top->addWidget(typeA, 5);
  top->addWidget(typeB, 3);
  top->addWidget(vicinity, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(apdu);
  layout->addStretch(1);

  // A choice in the list writes its INS; leaving INS selects the item it stands for.
  connect(instructions_, &QComboBox::activated, this, [this](int item) {
    // activated fires only on a user choice, not on setCurrentIndex, so selecting an item from INS
    // never writes INS back. An item with no INS leaves the field as it is.
    const std::string ins = iso::InsForInstruction(item);
    if (!ins.empty()) fields_->SetText(iso::Ins, ins);
  });
  connect(fields_, &CCardFields::FieldLeft, this, [this](int field) {
    if (field == iso::Ins) SelectInstructionFromIns();
  });
  // Starts with the default field texts and the first instruction selected.
  LoadFactoryDefaults();
}

// Selects the list index that InstructionForIns returns for the current INS text.
void CViewIsoCommands::SelectInstructionFromIns() {
  instructions_->setCurrentIndex(iso::InstructionForIns(fields_->Text(iso::Ins)));
}

void CViewIsoCommands::OnReaderChanged() {
  std::vector<QWidget*> controls(buttons_.begin(), buttons_.end());
  bool clearPending = false;
  const cardpage::ReaderFacts facts = ReaderFactsOf(Services());
  ApplyControlStates(controls, cardpage::DecideEnable(cardpage::EnableRules(iso::kCommands),
                                                      cardpage::EnableRule::EnableOnly, facts, &clearPending));
  if (clearPending) ApplyPending = 0;
  // When a port is present, Flags is overwritten with kFlagsOnOpen, replacing whatever was typed.
  if (facts.port) fields_->SetText(iso::Flags, std::string(iso::kFlagsOnOpen));
}

void CViewIsoCommands::Serialize(CSettingsArchive& archive) {
  // instructions_ is not one of fields_, so after fields_->Serialize returns true its selection is
  // derived again from the INS text.
  if (fields_->Serialize(archive)) SelectInstructionFromIns();
}

void CViewIsoCommands::LoadFactoryDefaults() {
  // The list is reset to its first item rather than derived from the default INS.
  fields_->LoadDefaults();
  instructions_->setCurrentIndex(0);
}

void CViewIsoCommands::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewIsoCommands::Run(iso::Command command) {
  if (Services().Device() == nullptr) return;
  // The command name comes from the command's kCommands entry.
  SendPageCommand(Services(), iso::CommandParameters(command, fields_->Texts(), Services().AsciiMode()),
                  iso::kCommands[static_cast<size_t>(command)].command);
}
