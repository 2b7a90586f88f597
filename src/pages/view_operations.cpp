/*
 * Builds the Std. Operations page, whose buttons read their parameters from fields_ and send them
 * to the reader. Login, block, register and user port controls sit in separate boxes, and every
 * button calls Run. Run sends Login through SendLogin, asks for confirmation before locking a
 * block, hands register writes to WriteRegister, and sends every other command through
 * SendPageCommand. WriteRegister pauses polling, reads the answer itself, and updates the register
 * display and pending state before polling resumes. OnReaderChanged applies one enable rule per
 * button plus one for the user port box.
 */
#include "pages/view_operations.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/reader_link.h"
#include "pages/card_page_layout.h"
#include "widgets/wait_cursor.h"

namespace op = operations_page;

CViewOperations::CViewOperations(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Std. Operations"), parent),
      fields_(new CCardFields(op::kPage, [this] { return Services().Device() != nullptr; }, this)) {
  MakeCommandButtons(op::kCommands, buttons_, this, [this](int c) { Run(static_cast<op::Command>(c)); });
  // The login box holds the sector, key type and key fields together with the Login button.
  QGroupBox* login = MakeLoginGroup(*fields_, op::Sector, op::KeyType, op::Key, buttons_[op::Login]);

  auto* block = new QGroupBox(QStringLiteral("Block Operations"));
  auto* blockGrid = new QGridLayout(block);
  blockGrid->addWidget(CardLabel("Block"), 0, 0);
  blockGrid->addWidget(fields_->AddEdit(op::Block), 0, 1);
  blockGrid->addWidget(CardLabel("Data"), 0, 2);
  blockGrid->addWidget(fields_->AddEdit(op::BlockData), 0, 3, 1, 4);
  blockGrid->addWidget(buttons_[op::ReadBlock], 1, 4);
  blockGrid->addWidget(buttons_[op::WriteBlock], 1, 5);
  blockGrid->addWidget(buttons_[op::LockBlock], 1, 6);
  blockGrid->setColumnStretch(3, 1);

  auto* reg = new QGroupBox(QStringLiteral("Register Operations"));
  auto* regGrid = new QGridLayout(reg);
  regGrid->addWidget(CardLabel("Reg."), 0, 0);
  regGrid->addWidget(fields_->AddEdit(op::Register), 0, 1);
  regGrid->addWidget(CardLabel("Data"), 0, 2);
  regGrid->addWidget(fields_->AddEdit(op::RegisterData), 0, 3);
  regGrid->addWidget(buttons_[op::ReadRegister], 1, 0, 1, 2);
  regGrid->addWidget(buttons_[op::WriteRegister], 1, 2, 1, 2);
  regGrid->setColumnStretch(4, 1);

  auto* port = new QGroupBox(QStringLiteral("User Port"));
  auto* portGrid = new QGridLayout(port);
  QCheckBox* state = fields_->AddCheckBox(op::UserPort, QStringLiteral("State"));
  // Starts disabled; OnReaderChanged then sets its state through kStateControl.
  state->setEnabled(false);
  portGrid->addWidget(state, 0, 0, 1, 2);
  portGrid->addWidget(buttons_[op::ReadUserPort], 1, 0);
  portGrid->addWidget(buttons_[op::WriteUserPort], 1, 1);
  portGrid->setColumnStretch(2, 1);

  // Two-digit fields need no more room than their digits.
  for (int f : {op::Block, op::Register, op::RegisterData}) FitDigits(fields_->Control(f), 2);

  auto* lower = new QHBoxLayout;
  lower->addWidget(reg, 1);
  lower->addWidget(port, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(login);
  layout->addWidget(block);
  layout->addLayout(lower);
  layout->addStretch(1);
}

// The cast holds because UserPort was added with AddCheckBox.
QCheckBox* CViewOperations::StateBox() const { return static_cast<QCheckBox*>(fields_->Control(op::UserPort)); }

void CViewOperations::OnReaderChanged() {
  std::vector<cardpage::ControlRule> rules = cardpage::EnableRules(op::kCommands);
  // The state box and its rule are both appended last, which keeps rules and controls in the same
  // order.
  rules.push_back(op::kStateControl);
  std::vector<QWidget*> controls(buttons_.begin(), buttons_.end());
  controls.push_back(StateBox());
  // ApplyPending is reset only when ApplyEnableRules returns true.
  if (ApplyEnableRules(controls, rules, Services())) ApplyPending = 0;
}

void CViewOperations::Serialize(CSettingsArchive& archive) { fields_->Serialize(archive); }

void CViewOperations::LoadFactoryDefaults() { fields_->LoadDefaults(); }

void CViewOperations::OnSetActive() { ApplyButtonFollowsPending(); }

void CViewOperations::Run(op::Command command) {
  if (Services().Device() == nullptr) return;
  const cardpage::FieldTexts texts = fields_->Texts();
  switch (command) {
    // Login is sent by SendLogin from the three login fields and never reaches SendPageCommand.
    case op::Login: SendLogin(Services(), texts[op::Sector], texts[op::KeyType], texts[op::Key]); return;
    case op::LockBlock: {
      MessageRequest question;
      // The question text is built from the block number typed in Block.
      question.text = QString::fromStdString(op::LockQuestion(texts[op::Block]));
      question.title = QStringLiteral("Quillon");
      question.icon = QMessageBox::Question;
      question.buttons = QMessageBox::Yes | QMessageBox::No;
      // No is the default button, so pressing Enter does not lock the block.
      question.defaultButton = QMessageBox::No;
      // Any answer other than Yes, including closing the box, cancels the lock.
      if (Services().Message(question) != QMessageBox::Yes) return;
      break;
    }
    case op::WriteRegister: WriteRegister(); return;
    default: break;
  }
  SendPageCommand(Services(), op::CommandParameters(command, texts, Services().AsciiMode()),
                  op::kCommands[static_cast<size_t>(command)].command);
}

// Written while the terminal does not poll, so that this page reads the answer itself; the
// register page then shows what the reader holds and the change counts as applied.
void CViewOperations::WriteRegister() {
  const bool ascii = Services().AsciiMode();
  const cardpage::Parameters parameters = op::CommandParameters(op::WriteRegister, fields_->Texts(), ascii);
  // Parameters are checked before polling stops, so bad input only logs the error and leaves
  // polling untouched.
  if (!parameters.ok) {
    Services().LogAnswer(parameters.error, false, ColourRed);
    return;
  }
  WaitCursor wait;
  // StopPolling here and StartPolling at the end bracket the whole exchange.
  Services().StopPolling();
  {
    // ReadNormal applies during the exchange; the guard ends before poll mode is set again below.
    ReadModeGuard normal(Services().Port(), ReadNormal);
    SendCommand(Services().Device(), parameters.data, "write register");
    std::string answer;
    // The answer is read right after sending and then logged in black.
    ReceiveAnswer(Services().Device(), answer);
    Services().LogAnswer(answer, !ascii, ColourBlack);
    Services().RefreshRegisterDisplay();
    Services().ReadAllRegisters();
    // After the register view is refreshed and re-read, Apply is disabled and the register change
    // is marked as pending.
    EnableApplySettings(false);
    Services().SetRegisterApplyPending();
  }
  // Poll mode is set only if a port still exists; polling restarts in either case.
  if (Services().Port() != nullptr) SetReadMode(Services().Port(), ReadPoll);
  Services().StartPolling();
}
