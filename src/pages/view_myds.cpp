/*
 * Builds the MyD-S page: a UID field, an Authenticate box, and a Custom Command box whose chosen
 * command drives a hint label. Every button calls Run, which sends the command that myds_page
 * builds from the texts in fields_, using SendPageCommand. Authenticate first sends an
 * empty-parameter command logged as select. Reader changes enable all buttons or none.
 */
#include "pages/view_myds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "link/reader_link.h"
#include "pages/card_page_layout.h"
#include "widgets/wait_cursor.h"

namespace md = myds_page;

CViewMyDS::CViewMyDS(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("MyD-S"), parent),
      fields_(new CCardFields(md::kPage, [this] { return Services().Device() != nullptr; }, this)),
      hint_(new QLabel) {
  MakeCommandButtons(md::kCommands, buttons_, this, [this](int c) { Run(static_cast<md::Command>(c)); });

  auto* uidRow = new QGridLayout;
  uidRow->addWidget(CardLabel("UID"), 0, 0);
  QLineEdit* uid = fields_->AddEdit(md::Uid);
  uid->setToolTip(Latin1(md::kUidToolTip));
  // The minimum width is 18 'D' widths plus 12 pixels; the authentication and custom Data fields
  // use 24 and 22.
  uid->setMinimumWidth(uid->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('D'))) + 12);
  uidRow->addWidget(uid, 0, 1);
  uidRow->setColumnStretch(2, 1);

  auto* auth = new QGroupBox(QStringLiteral("Authenticate"));
  auto* authGrid = new QGridLayout(auth);
  authGrid->addWidget(CardLabel("Options"), 0, 0);
  authGrid->addWidget(fields_->AddEdit(md::AuthOptions), 0, 1);
  authGrid->addWidget(CardLabel("Data"), 0, 2);
  QLineEdit* authData = fields_->AddEdit(md::AuthData);
  authData->setMinimumWidth(authData->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('D'))) + 12);
  authGrid->addWidget(authData, 0, 3);
  authGrid->addWidget(buttons_[md::Authenticate], 0, 4);
  // Shown under the Data field, spanning from its label to the button column.
  authGrid->addWidget(CardLabel(md::kAuthDataLayout), 1, 2, 1, 3);
  authGrid->setColumnStretch(5, 1);

  auto* custom = new QGroupBox(QStringLiteral("Custom Command"));
  auto* customGrid = new QGridLayout(custom);
  std::vector<std::string_view> commands;
  // Items follow kCardCommands order, so the current index selects the text md::Hint returns.
  for (const cardpage::ListedCommand& c : md::kCardCommands) commands.push_back(c.text);
  customGrid->addWidget(CardLabel("Options"), 0, 0);
  customGrid->addWidget(fields_->AddEdit(md::Options), 0, 1);
  customGrid->addWidget(CardLabel("Command"), 0, 2);
  QComboBox* command = fields_->AddList(md::CommandItem, commands);
  // Keeps the hint matched to the chosen command; the call below sets the first one.
  connect(command, &QComboBox::currentIndexChanged, this, [this] { ShowHint(); });
  customGrid->addWidget(command, 0, 3);
  customGrid->addWidget(CardLabel("Block"), 0, 4);
  customGrid->addWidget(fields_->AddEdit(md::Page), 0, 5);
  customGrid->addWidget(CardLabel("Data"), 1, 0);
  QLineEdit* data = fields_->AddEdit(md::Data);
  data->setMinimumWidth(data->fontMetrics().horizontalAdvance(QString(22, QLatin1Char('D'))) + 12);
  customGrid->addWidget(data, 1, 1, 1, 3);
  customGrid->addWidget(buttons_[md::Send], 1, 4, 1, 2);
  customGrid->addWidget(hint_, 2, 1, 1, 3);
  customGrid->setColumnStretch(6, 1);
  // The authentication options, options and block fields need room for only two digits.
  for (int f : {md::AuthOptions, md::Options, md::Page}) FitDigits(fields_->Control(f), 2);
  ShowHint();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(uidRow);
  layout->addWidget(auth);
  layout->addWidget(custom);
  layout->addStretch(1);
}

QString CViewMyDS::HintText() const { return hint_->text(); }

void CViewMyDS::ShowHint() {
  hint_->setText(Latin1(md::Hint(static_cast<QComboBox*>(fields_->Control(md::CommandItem))->currentIndex())));
}

// ApplyPending is not touched here.
void CViewMyDS::OnReaderChanged() {
  const bool enabled = md::CommandsEnabled(ReaderFactsOf(Services()));
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
}

// Refreshes the hint in case the restored command differs.
void CViewMyDS::Serialize(CSettingsArchive& archive) {
  fields_->Serialize(archive);
  ShowHint();
}

void CViewMyDS::LoadFactoryDefaults() {
  fields_->LoadDefaults();
  ShowHint();
}

void CViewMyDS::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewMyDS::Run(md::Command command) {
  if (Services().Device() == nullptr) return;
  const bool ascii = Services().AsciiMode();
  // Before authenticating, an empty-parameter command logged as select is sent. Its answer is read
  // into a local and discarded without any check.
  if (command == md::Authenticate) {
    std::string answer;
    ExecuteCommand(cardpage::ParameterBuilder(ascii).Finish().data, "select", Services().Device(), answer);
  }
  // The command name comes from the command's kCommands entry.
  SendPageCommand(Services(), md::CommandParameters(command, fields_->Texts(), ascii),
                  md::kCommands[static_cast<size_t>(command)].command);
}
