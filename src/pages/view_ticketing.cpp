#include "pages/view_ticketing.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk = ticketing_page;

namespace {

QLabel* Label(const char* text) { return new QLabel(QString::fromLatin1(text)); }

}  // namespace

CViewTicketing::CViewTicketing(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Ticketing"), parent),
      fields_(new CCardFields(tk::kPage, [this] { return Services().Device() != nullptr; }, this)) {
  for (int c = 0; c < tk::CommandCount; ++c) {
    auto* button = MakeCommandButton(tk::kCommands[static_cast<size_t>(c)]);
    connect(button, &QPushButton::clicked, this, [this, c] { Run(static_cast<tk::Command>(c)); });
    buttons_[static_cast<size_t>(c)] = button;
  }
  std::vector<std::string_view> keys(std::begin(cardpage::kPresetKeys), std::end(cardpage::kPresetKeys));
  std::vector<std::string_view> types(std::begin(cardpage::kKeyTypes), std::end(cardpage::kKeyTypes));

  auto* login = new QGroupBox(QStringLiteral("Mifare Login"));
  auto* loginGrid = new QGridLayout(login);
  loginGrid->addWidget(Label("Sector"), 0, 0);
  loginGrid->addWidget(fields_->AddEdit(tk::Sector), 0, 1);
  loginGrid->addWidget(Label("Type"), 0, 2);
  QComboBox* type = fields_->AddComboBox(tk::KeyType, types);
  type->setMinimumContentsLength(3);
  loginGrid->addWidget(type, 0, 3);
  loginGrid->addWidget(Label("Key"), 0, 4);
  QComboBox* key = fields_->AddComboBox(tk::Key, keys);
  key->setMinimumContentsLength(14);
  loginGrid->addWidget(key, 0, 5);
  loginGrid->addWidget(buttons_[tk::Login], 0, 6);
  loginGrid->setColumnStretch(7, 1);

  auto* values = new QGroupBox(QStringLiteral("Value Blocks"));
  auto* grid = new QGridLayout(values);
  grid->addWidget(Label("Block"), 0, 0);
  grid->addWidget(fields_->AddEdit(tk::Block), 0, 1);
  grid->addWidget(Label("Value"), 0, 2);
  grid->addWidget(fields_->AddEdit(tk::ValueBlockData), 0, 3);
  grid->addWidget(buttons_[tk::Read], 0, 4);
  grid->addWidget(buttons_[tk::Write], 0, 5);
  grid->addWidget(Label("Increment / Decrement Value"), 1, 0, 1, 3);
  grid->addWidget(fields_->AddEdit(tk::Value), 1, 3);
  grid->addWidget(buttons_[tk::Increment], 1, 4);
  grid->addWidget(buttons_[tk::Decrement], 1, 5);
  grid->addWidget(Label("Destination Block"), 2, 0, 1, 3);
  grid->addWidget(fields_->AddEdit(tk::Destination), 2, 3);
  grid->addWidget(buttons_[tk::Copy], 2, 4, 1, 2);
  grid->setColumnStretch(6, 1);

  for (int f : {tk::Sector, tk::Block}) {
    auto* edit = static_cast<QLineEdit*>(fields_->Control(f));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
  }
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
  bool clearPending = false;
  ApplyControlStates(controls, cardpage::DecideEnable(cardpage::EnableRules(tk::kCommands),
                                                      cardpage::EnableRule::DisableFirst, ReaderFactsOf(Services()),
                                                      &clearPending));
  if (clearPending) ApplyPending = 0;
}

void CViewTicketing::Serialize(CSettingsArchive& archive) { fields_->Serialize(archive); }

void CViewTicketing::LoadFactoryDefaults() { fields_->LoadDefaults(); }

void CViewTicketing::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewTicketing::Run(tk::Command command) {
  if (Services().Device() == nullptr) return;
  const cardpage::FieldTexts texts = fields_->Texts();
  if (command == tk::Login) {
    SendLogin(Services(), texts[tk::Sector], texts[tk::KeyType], texts[tk::Key]);
    return;
  }
  SendPageCommand(Services(), tk::CommandParameters(command, texts, Services().AsciiMode()),
                  tk::kCommands[static_cast<size_t>(command)].command);
}
