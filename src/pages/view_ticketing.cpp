/*
 * Builds the Ticketing page with a login box and a value block box, with every input held in
 * fields_. Every button calls Run. Login goes through SendLogin with the sector, key type and key
 * texts. Every other command goes through SendPageCommand, using parameters from ticketing_page.
 * OnReaderChanged applies one enable rule per button and resets ApplyPending when ApplyEnableRules
 * returns true.
 */
#include "pages/view_ticketing.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/card_page_layout.h"

namespace tk = ticketing_page;

CViewTicketing::CViewTicketing(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Ticketing"), parent),
      fields_(new CCardFields(tk::kPage, [this] { return Services().Device() != nullptr; }, this)) {
  MakeCommandButtons(tk::kCommands, buttons_, this, [this](int c) { Run(static_cast<tk::Command>(c)); });
  // The login box holds the sector, key type and key fields together with the Login button.
  QGroupBox* login = MakeLoginGroup(*fields_, tk::Sector, tk::KeyType, tk::Key, buttons_[tk::Login]);

  auto* values = new QGroupBox(QStringLiteral("Value Blocks"));
  auto* grid = new QGridLayout(values);
  grid->addWidget(CardLabel("Block"), 0, 0);
  grid->addWidget(fields_->AddEdit(tk::Block), 0, 1);
  grid->addWidget(CardLabel("Value"), 0, 2);
  grid->addWidget(fields_->AddEdit(tk::ValueBlockData), 0, 3);
  grid->addWidget(buttons_[tk::Read], 0, 4);
  grid->addWidget(buttons_[tk::Write], 0, 5);
  grid->addWidget(CardLabel("Increment / Decrement Value"), 1, 0, 1, 3);
  grid->addWidget(fields_->AddEdit(tk::Value), 1, 3);
  grid->addWidget(buttons_[tk::Increment], 1, 4);
  grid->addWidget(buttons_[tk::Decrement], 1, 5);
  grid->addWidget(CardLabel("Destination Block"), 2, 0, 1, 3);
  grid->addWidget(fields_->AddEdit(tk::Destination), 2, 3);
  grid->addWidget(buttons_[tk::Copy], 2, 4, 1, 2);
  grid->setColumnStretch(6, 1);

  // Block needs room for two digits; value, amount and destination fields get ten 'D' widths plus
  // 12 pixels.
  FitDigits(fields_->Control(tk::Block), 2);
  for (int f : {tk::ValueBlockData, tk::Value, tk::Destination}) {
    auto* edit = static_cast<QLineEdit*>(fields_->Control(f));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDDDD")) + 12);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(login);
  layout->addWidget(values);
  layout->addStretch(1);
}

void CViewTicketing::OnReaderChanged() {
  std::vector<QWidget*> controls(buttons_.begin(), buttons_.end());
  if (ApplyEnableRules(controls, cardpage::EnableRules(tk::kCommands), Services())) ApplyPending = 0;
}

void CViewTicketing::Serialize(CSettingsArchive& archive) { fields_->Serialize(archive); }

void CViewTicketing::LoadFactoryDefaults() { fields_->LoadDefaults(); }

void CViewTicketing::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewTicketing::Run(tk::Command command) {
  // Nothing is sent without a device.
  if (Services().Device() == nullptr) return;
  const cardpage::FieldTexts texts = fields_->Texts();
  // Login is sent by SendLogin and returns before SendPageCommand.
  if (command == tk::Login) {
    SendLogin(Services(), texts[tk::Sector], texts[tk::KeyType], texts[tk::Key]);
    return;
  }
  // The command name comes from the command's kCommands entry.
  SendPageCommand(Services(), tk::CommandParameters(command, texts, Services().AsciiMode()),
                  tk::kCommands[static_cast<size_t>(command)].command);
}
