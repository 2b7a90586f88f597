/*
 * Builds and drives the Wiegand property page. The constructor lays out the login row, the
 * operation row and the user and administration groups, creating each input through CCardFields
 * under its wiegand_page field. The Login, Read and Write buttons call the three private actions,
 * and each of them does nothing without a device. Read and Write hand the field texts to the
 * Qt-free functions of wiegand_page, which decode or encode the card pages. The actions then only
 * move the answers between the reader, the terminal log and the fields.
 */
#include "pages/view_wiegand.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/framing.h"
#include "link/reader_link.h"
#include "pages/card_page_layout.h"
#include "widgets/wait_cursor.h"

namespace wg = wiegand_page;

CViewWiegand::CViewWiegand(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Wiegand"), parent),
      fields_(new CCardFields(wg::kPage, [this] { return Services().Device() != nullptr; }, this)) {
  // The callback gets the index of the pressed button; each index is one of the Command values and
  // runs one action.
  MakeCommandButtons(wg::kCommands, buttons_, this, [this](int c) {
    if (c == wg::Login) Login();
    if (c == wg::Read) Read();
    if (c == wg::Write) Write();
  });
  std::vector<std::string_view> keys(std::begin(cardpage::kPresetKeys), std::end(cardpage::kPresetKeys));
  std::vector<std::string_view> types(std::begin(cardpage::kKeyTypes), std::end(cardpage::kKeyTypes));
  // The user and administration key-type lists share the same A/B items, so in either group item 0
  // is key A and item 1 is key B.
  const std::vector<std::string_view> keyTypes(wg::kUserKeyTypes.begin(), wg::kUserKeyTypes.end());

  auto* login = new QGroupBox(QStringLiteral("Mifare Login"));
  auto* loginRow = new QHBoxLayout(login);
  loginRow->addWidget(CardLabel("Sector"));
  loginRow->addWidget(fields_->AddEdit(wg::LoginSector));
  FitDigits(fields_->Control(wg::LoginSector), 2);
  loginRow->addWidget(CardLabel("Type"));
  QComboBox* type = fields_->AddComboBox(wg::LoginKeyType, types);
  type->setMinimumContentsLength(3);
  loginRow->addWidget(type);
  loginRow->addWidget(CardLabel("Key"));
  QComboBox* key = fields_->AddComboBox(wg::LoginKey, keys);
  key->setMinimumContentsLength(14);
  loginRow->addWidget(key);
  loginRow->addWidget(buttons_[wg::Login]);
  loginRow->addStretch(1);

  auto* card = new QGroupBox(QStringLiteral("Wiegand Administration Card"));
  auto* cardLayout = new QVBoxLayout(card);
  auto* operationRow = new QHBoxLayout;
  operationRow->addWidget(CardLabel("Operation"));
  operationRow->addWidget(fields_->AddList(wg::Operation, {wg::kOperations.begin(), wg::kOperations.end()}));
  operationRow->addStretch(1);
  operationRow->addWidget(buttons_[wg::Read]);
  operationRow->addWidget(buttons_[wg::Write]);
  cardLayout->addLayout(operationRow);

  // The check box sits above its group and decides whether BuildWrite adds the user page; ReadCard
  // sets it from the card's command byte.
  cardLayout->addWidget(fields_->AddCheckBox(wg::UserActive, QStringLiteral("User Settings")));
  auto* user = new QGroupBox(QStringLiteral("User Settings"));
  auto* userGrid = new QGridLayout(user);
  userGrid->addWidget(CardLabel("Key"), 0, 0);
  userGrid->addWidget(fields_->AddEdit(wg::UserKey), 0, 1, 1, 3);
  userGrid->addWidget(CardLabel("Key type"), 0, 4);
  userGrid->addWidget(fields_->AddList(wg::UserKeyType, keyTypes), 0, 5);
  userGrid->addWidget(CardLabel("Sector"), 1, 0);
  userGrid->addWidget(fields_->AddEdit(wg::UserSector), 1, 1);
  userGrid->addWidget(CardLabel("Block"), 1, 2);
  userGrid->addWidget(fields_->AddEdit(wg::UserBlock), 1, 3);
  userGrid->addWidget(CardLabel("Bits"), 2, 0);
  userGrid->addWidget(fields_->AddEdit(wg::UserBits), 2, 1);
  userGrid->addWidget(CardLabel("Start"), 2, 2);
  userGrid->addWidget(fields_->AddEdit(wg::UserStart), 2, 3);
  auto* beep = new QGroupBox(QStringLiteral("Beep"));
  auto* beepLayout = new QHBoxLayout(beep);
  beepLayout->addWidget(fields_->AddRadioGroup(wg::Beep, {QStringLiteral("On"), QStringLiteral("Off"),
                                                           QStringLiteral("Error ignored")}));
  userGrid->addWidget(beep, 3, 0, 1, 6);
  userGrid->setColumnStretch(6, 1);
  cardLayout->addWidget(user);

  cardLayout->addWidget(fields_->AddCheckBox(wg::AdminActive, QStringLiteral("Administration Settings")));
  auto* admin = new QGroupBox(QStringLiteral("Administration Settings"));
  auto* adminGrid = new QGridLayout(admin);
  adminGrid->addWidget(CardLabel("Key"), 0, 0);
  adminGrid->addWidget(fields_->AddEdit(wg::AdminKey), 0, 1, 1, 3);
  adminGrid->addWidget(CardLabel("Key type"), 0, 4);
  adminGrid->addWidget(fields_->AddList(wg::AdminKeyType, keyTypes), 0, 5);
  adminGrid->addWidget(CardLabel("Sector"), 1, 0);
  adminGrid->addWidget(fields_->AddEdit(wg::AdminSector), 1, 1);
  adminGrid->setColumnStretch(6, 1);
  cardLayout->addWidget(admin);

  // The one-byte hex fields are sized for two digits, matching their field width of 2.
  for (int f : {wg::UserSector, wg::UserBlock, wg::UserBits, wg::UserStart, wg::AdminSector}) FitDigits(fields_->Control(f), 2);
  for (int f : {wg::UserKey, wg::AdminKey}) {
    auto* edit = static_cast<QLineEdit*>(fields_->Control(f));
    // Key edits get the width of fourteen 'D' characters in the edit's font plus 12 pixels, for
    // keys of 12 hex digits.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDDDDDDDD")) + 12);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(login);
  layout->addWidget(card);
  layout->addStretch(1);
}

void CViewWiegand::OnReaderChanged() {
  // The three buttons share one enable rule, which is recomputed from the reader facts whenever
  // the reader changes.
  const bool enabled = wg::CommandsEnabled(ReaderFactsOf(Services()));
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
  if (!enabled) ApplyPending = 0;
}

void CViewWiegand::Serialize(CSettingsArchive& archive) { fields_->Serialize(archive); }

void CViewWiegand::LoadFactoryDefaults() { fields_->LoadDefaults(); }

void CViewWiegand::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewWiegand::Login() {
  if (Services().Device() == nullptr) return;
  // Sends the login with the sector, the key type item and the key exactly as the fields hold
  // them.
  const cardpage::FieldTexts texts = fields_->Texts();
  SendLogin(Services(), texts[wg::LoginSector], texts[wg::LoginKeyType], texts[wg::LoginKey]);
}

void CViewWiegand::Read() {
  if (Services().Device() == nullptr) return;
  WaitCursor wait;
  // This is a copy of the texts: ReadCard overwrites only the fields it decodes, so SetTexts
  // writes the rest back unchanged.
  cardpage::FieldTexts texts = fields_->Texts();
  std::vector<wg::LogLine> log;
  {
    // The guard lives only in this inner scope, so it is released before the log lines are shown
    // and the fields are updated.
    ReadModeGuard normal(Services().Port());
    // Each call of the callback sends one "read block" with the parameters ReadCard built and
    // returns the raw answer. ReadCard asks for the header block first and stops early when no
    // card is found or a page fails.
    log = wg::ReadCard(texts, Services().AsciiMode(), [this](const std::string& parameters) {
      std::string answer;
      ExecuteCommand(parameters, "read block", Services().Device(), answer);
      return answer;
    });
  }
  for (const wg::LogLine& line : log) Services().LogAnswer(line.text, line.binary, line.colour);
  fields_->SetTexts(texts);
}

void CViewWiegand::Write() {
  if (Services().Device() == nullptr) return;
  const bool ascii = Services().AsciiMode();
  // The plan is built before the wait cursor and the guard exist, so a refused empty field is
  // reported without touching the port.
  const wg::WritePlan plan = wg::BuildWrite(fields_->Texts(), ascii);
  if (!plan.ok) {
    Services().LogAnswer(plan.error, false, ColourRed);
    return;
  }
  WaitCursor wait;
  ReadModeGuard normal(Services().Port());
  // Pages go out in plan order, header first. The first refused page stops the loop, so the pages
  // after it are not written and no success line appears.
  for (const wg::PageWrite& page : plan.pages) {
    std::string answer;
    ExecuteCommand(page.parameters, "write block", Services().Device(), answer);
    if (wg::WriteFailed(answer, ascii)) {
      Services().LogAnswer(std::string(page.failure), false, ColourRed);
      return;
    }
  }
  Services().LogAnswer(std::string(wg::kWriteSucceeded), false, ColourBlue);
}
