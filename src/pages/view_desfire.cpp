/*
 * Builds the DESFire page and runs its commands against the reader held by Services(). The
 * constructor creates one button per desfire_page command, wires each one to Run, and lays out
 * four boxes whose inputs all live in fields_, so commands read their parameters through
 * fields_->Texts(). Run sends most commands through SendPageCommand. The two list commands instead
 * do their exchange here, parse the answer and fill the application or file combo box. Reader
 * changes, authentication and application selection empty the lists they affect.
 */
#include "pages/view_desfire.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "link/framing.h"
#include "link/reader_link.h"
#include "pages/card_page_layout.h"
#include "widgets/wait_cursor.h"

namespace df = desfire_page;

CViewDESFire::CViewDESFire(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("DESFire"), parent),
      fields_(new CCardFields(df::kPage, [this] { return Services().Device() != nullptr; }, this)),
      hint_(new QLabel) {
  // Each click passes its command index, which Run receives cast back to df::Command.
  MakeCommandButtons(df::kCommands, buttons_, this, [this](int c) { Run(static_cast<df::Command>(c)); });

  auto* auth = new QGroupBox(QStringLiteral("Authenticate"));
  auto* authGrid = new QGridLayout(auth);
  authGrid->addWidget(CardLabel("KeyNo PICC"), 0, 0);
  authGrid->addWidget(fields_->AddEdit(df::KeyTag), 0, 1);
  FitDigits(fields_->Control(df::KeyTag), 2);
  authGrid->addWidget(CardLabel("KeyNo PCD / Key PCD"), 0, 2);
  auto* key = fields_->AddEdit(df::KeyPicc);
  // Sized to 34 characters the width of 'D', plus 12 pixels of margin.
  key->setMinimumWidth(key->fontMetrics().horizontalAdvance(QString(34, QLatin1Char('D'))) + 12);
  authGrid->addWidget(key, 0, 3);
  authGrid->addWidget(buttons_[df::Authenticate], 0, 4);
  authGrid->setColumnStretch(5, 1);

  auto* app = new QGroupBox(QStringLiteral("Select Application"));
  auto* appGrid = new QGridLayout(app);
  appGrid->addWidget(CardLabel("App. ID"), 0, 0);
  QComboBox* apps = fields_->AddComboBox(df::AppId, {});
  apps->setMinimumContentsLength(8);
  // lineEdit() is non-null only for an editable combo box, so this relies on AddComboBox making
  // the box editable. The placeholder stays until IDs are fetched.
  apps->lineEdit()->setText(Latin1(df::kNoAppId));
  appGrid->addWidget(apps, 0, 1);
  appGrid->addWidget(buttons_[df::GetAppIds], 0, 2);
  appGrid->addWidget(buttons_[df::SelectApp], 0, 3);
  appGrid->setColumnStretch(4, 1);

  auto* file = new QGroupBox(QStringLiteral("Select File"));
  auto* fileGrid = new QGridLayout(file);
  fileGrid->addWidget(CardLabel("File ID"), 0, 0);
  QComboBox* files = fields_->AddComboBox(df::FileId, {});
  files->setMinimumContentsLength(4);
  // Same placeholder scheme as the application list, using kNoFileId.
  files->lineEdit()->setText(Latin1(df::kNoFileId));
  fileGrid->addWidget(files, 0, 1);
  fileGrid->addWidget(buttons_[df::GetFileIds], 0, 2);
  fileGrid->addWidget(buttons_[df::SelectFile], 0, 3);
  fileGrid->setColumnStretch(4, 1);

  auto* custom = new QGroupBox(QStringLiteral("Custom Command"));
  auto* customGrid = new QGridLayout(custom);
  std::vector<std::string_view> functions;
  // Items follow kFunctions order, so the list's current index picks the matching entry in
  // df::Hint.
  for (const cardpage::ListedCommand& f : df::kFunctions) functions.push_back(f.text);
  customGrid->addWidget(CardLabel("Command"), 0, 0);
  QComboBox* command = fields_->AddList(df::CommandItem, functions);
  // currentIndexChanged also fires when settings restore a different choice, so the hint follows
  // both user and programmatic changes.
  connect(command, &QComboBox::currentIndexChanged, this, [this] { ShowHint(); });
  customGrid->addWidget(command, 0, 1);
  customGrid->addWidget(buttons_[df::Send], 0, 2);
  customGrid->addWidget(CardLabel("Data"), 1, 0);
  customGrid->addWidget(fields_->AddEdit(df::Data), 1, 1, 1, 2);
  customGrid->addWidget(CardLabel("Data:"), 2, 0);
  customGrid->addWidget(hint_, 2, 1, 1, 2);
  customGrid->setColumnStretch(1, 1);
  // The signal fires only on a change, so the first hint is set by hand.
  ShowHint();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(auth);
  layout->addWidget(app);
  layout->addWidget(file);
  layout->addWidget(custom);
  layout->addStretch(1);
}

// Both casts hold because these fields were created with AddComboBox.
QComboBox* CViewDESFire::AppIds() const { return static_cast<QComboBox*>(fields_->Control(df::AppId)); }
QComboBox* CViewDESFire::FileIds() const { return static_cast<QComboBox*>(fields_->Control(df::FileId)); }
QString CViewDESFire::HintText() const { return hint_->text(); }

void CViewDESFire::ShowHint() {
  hint_->setText(Latin1(df::Hint(static_cast<QComboBox*>(fields_->Control(df::CommandItem))->currentIndex())));
}

// The edit text is set after clear() so the box shows the placeholder instead of staying blank.
void CViewDESFire::ClearList(QComboBox* list, std::string_view empty) {
  list->clear();
  list->setEditText(Latin1(empty));
}

// Converts each ID from Latin-1, sorts the strings and replaces the list. For example, IDs {"0B",
// "02"} become "02", "0B" with "02" current. With no IDs the placeholder text is shown instead.
void CViewDESFire::FillList(QComboBox* list, const std::vector<std::string>& ids, std::string_view empty) {
  list->clear();
  QStringList items;
  for (const std::string& id : ids) items << QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
  items.sort();  // the lists are sorted
  list->addItems(items);
  if (items.isEmpty()) {
    list->setEditText(Latin1(empty));
  } else {
    list->setCurrentIndex(0);
  }
}

// Enables every button or none, as CommandsEnabled decides for the current reader facts, and
// empties both ID lists.
void CViewDESFire::OnReaderChanged() {
  const bool enabled = df::CommandsEnabled(ReaderFactsOf(Services()));
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
  ClearList(AppIds(), df::kNoAppId);
  ClearList(FileIds(), df::kNoFileId);
}

// Refreshes the hint after fields_ may have restored a different function choice.
void CViewDESFire::Serialize(CSettingsArchive& archive) {
  fields_->Serialize(archive);
  ShowHint();
}

void CViewDESFire::LoadFactoryDefaults() {
  fields_->LoadDefaults();
  ShowHint();
}

void CViewDESFire::OnSetActive() { ApplyButtonFollowsPending(); }

// Nothing is sent without a device.
void CViewDESFire::Run(df::Command command) {
  if (Services().Device() == nullptr) return;
  const bool ascii = Services().AsciiMode();
  // The list commands read their own answer so it can be parsed. The list is emptied first, so a
  // failed or empty answer leaves the placeholder.
  if (command == df::GetAppIds || command == df::GetFileIds) {
    QComboBox* list = command == df::GetAppIds ? AppIds() : FileIds();
    const std::string_view empty = command == df::GetAppIds ? df::kNoAppId : df::kNoFileId;
    ClearList(list, empty);
    WaitCursor wait;
    std::string answer;
    {
      ReadModeGuard normal(Services().Port());
      ExecuteCommand(df::CommandParameters(command, fields_->Texts(), ascii).data, df::kCommandName,
                     Services().Device(), answer);
    }
    Services().LogAnswer(answer, !ascii, ColourBlack);
    // ParseAppIds or ParseFileIds turns the raw answer into ID strings for FillList.
    FillList(list, command == df::GetAppIds ? df::ParseAppIds(answer, ascii) : df::ParseFileIds(answer, ascii), empty);
    return;
  }
  SendPageCommand(Services(), df::CommandParameters(command, fields_->Texts(), ascii), df::kCommandName);
  // Authenticating empties both lists, and selecting an application empties the file list, so IDs
  // fetched before these commands are not offered afterwards.
  if (command == df::Authenticate) ClearList(AppIds(), df::kNoAppId);
  if (command == df::Authenticate || command == df::SelectApp) ClearList(FileIds(), df::kNoFileId);
}
