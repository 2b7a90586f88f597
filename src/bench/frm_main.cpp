/*
 * Lays out and drives the bench form. The constructor creates the monitor, the list window, the
 * reader link and the inventory loop, then fills three columns of group boxes whose signals call
 * the _Click handlers. Form_Load must run after construction: it reads the saved port settings,
 * opens the port and shows the list window. Each block handler turns the fields into a request
 * through a Check function, shows refusals with Message, writes a header to the list and picks the
 * command from the chosen addressing option. closeEvent stops the loop and saves port, speed and
 * terminal.
 */
#include "bench/frm_main.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace vireo {

namespace {

// Message texts are UTF-8, while field contents go to the link and the check functions as Latin-1
// bytes through Latin1.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

// A plain line edit with a minimum width; callers add any limits, such as the hex validator.
QLineEdit* Edit(int width = 60) {
  auto* e = new QLineEdit;
  e->setMinimumWidth(width);
  return e;
}

// Code and block fields take hex digits only: anything else would land inside a frame.
QLineEdit* HexEdit(int length, int width) {
  auto* e = Edit(width);
  e->setMaxLength(length);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), e));
  return e;
}

// Options "No Address", "Addressed", "Selected" (indexes 0-2) in a row.
QButtonGroup* AddressingOptions(QWidget* owner, QBoxLayout* into) {
  auto* group = new QButtonGroup(owner);
  auto* row = new QHBoxLayout;
  const char* captions[] = {"No Address", "Addressed", "Selected"};
  // Button ids 0-2 are the values the handlers cast to Addressing. No Address starts checked,
  // which AddressedCommand relies on when it disables the code field.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(captions[i]));
    group->addButton(b, i);
    row->addWidget(b);
  }
  row->addStretch();
  group->button(0)->setChecked(true);
  into->addLayout(row);
  return group;
}

// Terminal addresses "00" to "32".
QComboBox* TerminalAddresses() {
  auto* combo = new QComboBox;
  // Two digits, zero-padded, so an item's index equals its address: index 7 reads "07", which
  // CmbTerminale_Click turns back into 7.
  for (int i = 0; i <= 32; ++i) combo->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
  return combo;
}

// The caption goes in `column` and the field in the next one; passing column 2 puts a second pair
// on the same row, as St2 and Num Block do.
void Row(QGridLayout* grid, int row, const char* caption, QWidget* field, int column = 0) {
  grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, column);
  grid->addWidget(field, row, column + 1);
}

}  // namespace

frmMain::frmMain(QString programDir, QWidget* parent)
    : QWidget(parent), programDir_(std::move(programDir)) {
  setWindowTitle(QStringLiteral("Test Vireo"));
  // monitor_ and list_ exist before lettori_, which is given their raw pointers; loop_ comes last
  // because it is built from lettori_'s link and command set.
  monitor_ = std::make_unique<MonCom>();
  list_ = std::make_unique<frmInventory>();
  lettori_ = std::make_unique<clsLettori>(monitor_.get(), list_.get());
  loop_ = std::make_unique<InventoryLoop>(lettori_->Comunicazione, lettori_->Philips);

  // Three columns: settings, inventory and states; block reads, set address and continuous read;
  // block writes.
  auto* columns = new QHBoxLayout(this);
  auto* c1 = new QVBoxLayout;
  auto* c2 = new QVBoxLayout;
  auto* c3 = new QVBoxLayout;
  c1->addWidget(BuildImpostazioni());
  c1->addWidget(BuildInventory());
  c1->addWidget(BuildStati());
  c1->addStretch();
  c2->addWidget(BuildReadMultiple());
  c2->addWidget(BuildReadSingle());
  c2->addWidget(BuildSetAddress());
  c2->addWidget(BuildContinuous());
  c2->addStretch();
  c3->addWidget(BuildWriteMultiple());
  c3->addWidget(BuildWriteSingle());
  c3->addStretch();
  columns->addLayout(c1);
  columns->addLayout(c2);
  columns->addLayout(c3);
}

frmMain::~frmMain() {
  // Stop the loop while the link it uses still exists. Resetting loop_ before lettori_ then
  // destroys the object that refers to lettori_'s members first.
  loop_->Stop();
  // The link goes before the windows its events are routed to.
  loop_.reset();
  lettori_.reset();
}

// --- building -------------------------------------------------------------------------------

QGroupBox* frmMain::BuildImpostazioni() {
  auto* box = new QGroupBox(QStringLiteral("Impostazioni"));
  auto* grid = new QGridLayout(box);
  TxtNumCom = Edit(50);
  // The form filters this field's events so that losing focus runs TxtNumCom_LostFocus;
  // eventFilter never consumes them.
  TxtNumCom->installEventFilter(this);
  CmbBaudRate = new QComboBox;
  for (const char* rate : kBaudRates) CmbBaudRate->addItem(QString::fromLatin1(rate));
  // Shows the speed held in Velocita; an item is chosen only when the list holds that exact text.
  CmbBaudRate->setCurrentText(Velocita);
  CmbTerminale = TerminalAddresses();
  txtEsito = Edit(50);
  txtEsito->setReadOnly(true);
  cmdMonitor = new QPushButton(QStringLiteral("Visualizza Monitor"));
  Row(grid, 0, "Seriale n.", TxtNumCom);
  Row(grid, 1, "baud rate", CmbBaudRate);
  Row(grid, 2, "Terminale", CmbTerminale);
  Row(grid, 3, "Esito", txtEsito);
  grid->addWidget(cmdMonitor, 4, 0, 1, 2);
  // activated fires on user choices only, so the setCurrentText calls do not reach
  // CmbBaudRate_Click. currentIndexChanged on the terminal combo also fires on changes made in
  // code.
  connect(CmbBaudRate, &QComboBox::activated, this, [this] { CmbBaudRate_Click(); });
  connect(CmbTerminale, &QComboBox::currentIndexChanged, this, [this] { CmbTerminale_Click(); });
  // Each press toggles the monitor window between shown and hidden.
  connect(cmdMonitor, &QPushButton::clicked, this, [this] { monitor_->setVisible(!monitor_->isVisible()); });
  return box;
}

QGroupBox* frmMain::BuildInventory() {
  auto* box = new QGroupBox(QStringLiteral("Inventory"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  txtSlot = Edit(40);
  txtTag = Edit(140);
  Row(grid, 0, "Slot", txtSlot);
  Row(grid, 1, "Tag", txtTag);
  v->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  cmdStartInventory = new QPushButton(QStringLiteral("Start Inventory"));
  cmdStopInventory = new QPushButton(QStringLiteral("Stop Inventory"));
  buttons->addWidget(cmdStartInventory);
  buttons->addWidget(cmdStopInventory);
  v->addLayout(buttons);

  optInventory = new QButtonGroup(this);
  // Shown in this order; the indexes are the ones the handlers know.
  const struct {
    const char* caption;
    int index;
  } options[] = {{"Continuo+ScFin", 0}, {"No Collision", 3}, {"Collision", 2}, {"1*1 + Stop", 1}, {"Continuo+St+Sc", 4}};
  auto* opts = new QGridLayout;
  int n = 0;
  for (const auto& o : options) {
    auto* b = new QRadioButton(QString::fromLatin1(o.caption));
    // The id is the index from the table, not the position: "No Collision" is second on screen but
    // has id 3.
    optInventory->addButton(b, o.index);
    // Two columns filled row by row (n / 2, n % 2), so the five options take three rows and the
    // last one stands alone.
    opts->addWidget(b, n / 2, n % 2);
    ++n;
  }
  v->addLayout(opts);
  // TpInventory must be one of the ids added above for button() to find a button; it starts as
  // InventoryLoop::kCollision.
  optInventory->button(TpInventory)->setChecked(true);

  auto* stop = new QGroupBox(QStringLiteral("Stop Inventory"));
  auto* stopLayout = new QGridLayout(stop);
  optStopInventory = new QButtonGroup(this);
  // Stop options take ids 0-3 in this order; optInventory_Click decides which of them may be
  // chosen.
  const char* stops[] = {"Stop", "Stop + Azzera", "Solo Scarico", "Stop + Scarico + Azzera"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(stops[i]));
    optStopInventory->addButton(b, i);
    stopLayout->addWidget(b, i / 2, i % 2);
  }
  optStopInventory->button(0)->setChecked(true);
  v->addWidget(stop);

  connect(cmdStartInventory, &QPushButton::clicked, this, [this] { cmdStartInventory_Click(); });
  connect(cmdStopInventory, &QPushButton::clicked, this, [this] { cmdStopInventory_Click(); });
  connect(optInventory, &QButtonGroup::idClicked, this, [this](int id) { optInventory_Click(id); });
  // Only records the choice; optInventory_Click overwrites it whenever the inventory kind changes.
  connect(optStopInventory, &QButtonGroup::idClicked, this, [this](int id) { StopInventory = id; });
  return box;
}

QGroupBox* frmMain::BuildStati() {
  auto* box = new QGroupBox(QStringLiteral("Lettura\\Settaggio Stati"));
  auto* grid = new QGridLayout(box);
  txtGetStati = Edit(80);
  cmdGetStati = new QPushButton(QStringLiteral("Get Stati"));
  txtStato1 = Edit(40);
  txtstato2 = Edit(40);
  cmdSetStati = new QPushButton(QStringLiteral("Set Stati"));
  grid->addWidget(txtGetStati, 0, 0, 1, 4);
  grid->addWidget(cmdGetStati, 0, 4);
  Row(grid, 1, "St1", txtStato1);
  Row(grid, 1, "St2", txtstato2, 2);
  grid->addWidget(cmdSetStati, 1, 4);
  connect(cmdGetStati, &QPushButton::clicked, this, [this] { cmdGetStati_Click(); });
  connect(cmdSetStati, &QPushButton::clicked, this, [this] { cmdSetStati_Click(); });
  return box;
}

QGroupBox* frmMain::BuildReadMultiple() {
  auto* box = new QGroupBox(QStringLiteral("Read Multiple Block"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  txtNblockRF = Edit(40);
  txtNblockRL = Edit(40);
  txtCodeRB = HexEdit(16, 150);
  Row(grid, 0, "First Block", txtNblockRF);
  Row(grid, 0, "Num Block", txtNblockRL, 2);
  Row(grid, 1, "Code", txtCodeRB);
  grid->addWidget(txtCodeRB, 1, 1, 1, 3);
  v->addLayout(grid);
  // TpReadBlock is passed by reference, so each option click updates it and cmdReadBlock_Click
  // reads the current mode.
  std::tie(optReadBlock, cmdReadBlock) =
      AddressedCommand(v, TpReadBlock, txtCodeRB, "Read Block", &frmMain::cmdReadBlock_Click);
  return box;
}

QGroupBox* frmMain::BuildReadSingle() {
  auto* box = new QGroupBox(QStringLiteral("Read Single Block"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  txtBlkReadSingle = Edit(40);
  txtCodeReadSingle = HexEdit(16, 150);
  Row(grid, 0, "Block", txtBlkReadSingle);
  Row(grid, 1, "Code", txtCodeReadSingle);
  v->addLayout(grid);
  std::tie(optReadSingleBlock, cmdReadSingleBlock) = AddressedCommand(
      v, TpReadSingleBlock, txtCodeReadSingle, "Read Block", &frmMain::cmdReadSingleBlock_Click);
  return box;
}

QGroupBox* frmMain::BuildWriteMultiple() {
  auto* box = new QGroupBox(QStringLiteral("Write Multiple Block"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  txtBlokFW = Edit(40);
  txtNBlockW = Edit(40);
  txtCodeW = HexEdit(16, 150);
  txtBlockString = HexEdit(8, 90);
  Row(grid, 0, "First Block", txtBlokFW);
  Row(grid, 0, "Num Block", txtNBlockW, 2);
  Row(grid, 1, "Code", txtCodeW);
  grid->addWidget(txtCodeW, 1, 1, 1, 3);
  Row(grid, 2, "Block String", txtBlockString);
  grid->addWidget(txtBlockString, 2, 1, 1, 3);
  v->addLayout(grid);
  auto* listRow = new QHBoxLayout;
  lstWriteBlock = new QListWidget;
  lstWriteBlock->setMinimumHeight(110);
  auto* listButtons = new QVBoxLayout;
  cmdAdd = new QPushButton(QStringLiteral("Add"));
  cmdRemove = new QPushButton(QStringLiteral("Remove"));
  cmdClear = new QPushButton(QStringLiteral("Clear"));
  listButtons->addWidget(cmdAdd);
  listButtons->addWidget(cmdRemove);
  listButtons->addWidget(cmdClear);
  listButtons->addStretch();
  listRow->addWidget(lstWriteBlock);
  listRow->addLayout(listButtons);
  v->addLayout(listRow);
  std::tie(optWriteBlock, cmdWrite) = AddressedCommand(v, TpWriteBlock, txtCodeW, "Write", &frmMain::cmdWrite_Click);
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  // Clear empties the list at once; Remove needs a selected row.
  connect(cmdClear, &QPushButton::clicked, this, [this] { lstWriteBlock->clear(); });
  return box;
}

QGroupBox* frmMain::BuildWriteSingle() {
  auto* box = new QGroupBox(QStringLiteral("Write Single Block"));
  auto* v = new QVBoxLayout(box);
  auto* grid = new QGridLayout;
  txtWriteSingleBlock = Edit(40);
  txtBlokStringSW = HexEdit(8, 90);
  txtCodeSW = HexEdit(16, 150);
  Row(grid, 0, "Block", txtWriteSingleBlock);
  Row(grid, 1, "Block String", txtBlokStringSW);
  Row(grid, 2, "Code", txtCodeSW);
  v->addLayout(grid);
  std::tie(optWriteSingleBlock, cmdWriteSingle) =
      AddressedCommand(v, TpWriteSingleBlock, txtCodeSW, "Write", &frmMain::cmdWriteSingle_Click);
  return box;
}

std::pair<QButtonGroup*, QPushButton*> frmMain::AddressedCommand(QVBoxLayout* into, int& selected, QLineEdit* code,
                                                                 const char* caption, void (frmMain::*click)()) {
  // Option 0 starts checked, so the code field is disabled to match until another option is
  // clicked.
  QButtonGroup* options = AddressingOptions(this, into);
  auto* button = new QPushButton(QString::fromLatin1(caption));
  into->addWidget(button);
  code->setEnabled(false);
  // `selected` refers to a member of this form, and the connection is tied to the form, so the
  // reference outlives every call.
  connect(options, &QButtonGroup::idClicked, this, [&selected, code](int i) {
    selected = i;
    // The code field opens for Addressed (1) and Selected (2) and closes again for No Address (0).
    code->setEnabled(i != 0);
  });
  // The member pointer lets every block box share this wiring while each calls its own handler.
  connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
  return {options, button};
}

QGroupBox* frmMain::BuildSetAddress() {
  auto* box = new QGroupBox(QStringLiteral("Set Address"));
  auto* grid = new QGridLayout(box);
  cmbNewAdd = TerminalAddresses();
  cmbNewBaud = new QComboBox;
  for (const char* rate : kNewBaudRates) cmbNewBaud->addItem(QString::fromLatin1(rate));
  // Starts on the third entry. The index, not the text, is what cmdSetAddress_Click sends as the
  // new baud value.
  cmbNewBaud->setCurrentIndex(2);
  cmdSetAddress = new QPushButton(QStringLiteral("Set"));
  Row(grid, 0, "New Add", cmbNewAdd);
  Row(grid, 1, "baud rate", cmbNewBaud);
  grid->addWidget(cmdSetAddress, 2, 0, 1, 2);
  connect(cmdSetAddress, &QPushButton::clicked, this, [this] { cmdSetAddress_Click(); });
  return box;
}

QGroupBox* frmMain::BuildContinuous() {
  auto* box = new QGroupBox(QStringLiteral("Continuos Read"));
  auto* v = new QVBoxLayout(box);
  cmdContinuousSet = new QPushButton(QStringLiteral("Set"));
  cmdExitContinuous = new QPushButton(QStringLiteral("Exit Continiuos Read"));
  cmdAsync = new QPushButton(QStringLiteral("Attiva Ricezione Asincrona"));
  v->addWidget(cmdContinuousSet);
  v->addWidget(cmdExitContinuous);
  v->addWidget(cmdAsync);
  connect(cmdContinuousSet, &QPushButton::clicked, this, [this] {
    // The result of entering continuous read is shown in Esito. Exit passes no callback, so its
    // result is never shown.
    lettori_->Philips.ContinuosReadMode(Terminale, [this](int esito) { ShowEsito(esito); });
  });
  connect(cmdExitContinuous, &QPushButton::clicked, this,
          [this] { lettori_->Philips.ExitContinuousRead(Terminale, nullptr); });
  // Runs the same call Form_Load makes at start-up, here on demand.
  connect(cmdAsync, &QPushButton::clicked, this, [this] { lettori_->Comunicazione.OnComm_Attivato(); });
  return box;
}

// --- start-up and closing -------------------------------------------------------------------

void frmMain::Form_Load() {
  // Answers are listed while no inventory runs; cmdStartInventory_Click turns this off and
  // cmdStopInventory_Click turns it back on.
  lettori_->ListAnswers = true;
  // The saved terminal is not applied here: the form always starts at address 32.
  const SerialeCfg cfg = LoadSerialeCfg(programDir_.toStdString());
  NSeriale = cfg.port;
  Velocita = QString::fromStdString(cfg.velocita);
  TxtNumCom->setText(QString::number(NSeriale));
  // Set in code, so activated is not emitted; the link gets the speed from SetCommSettings below.
  CmbBaudRate->setCurrentText(Velocita);
  // Emits currentIndexChanged when the index moves, which also sets Terminale. The next line
  // covers an index that was already 32 and emits nothing.
  CmbTerminale->setCurrentIndex(32);
  Terminale = 32;
  auto& link = lettori_->Comunicazione;
  link.SetCommPort(NSeriale);
  // The speed plus fixed framing, e.g. "9600,N,8,1".
  link.SetCommSettings(Latin1(LinkSettings()));
  link.SetAttivo(true);
  // The port may be missing or held by another program: say so rather than fail silently later.
  if (!link.PortOpen()) {
    std::string setting;
    // A result of 2 from AnalizzaSeriale means the port is in use; any other result is reported as
    // a missing port. The setting it fills is not used here.
    Message(link.AnalizzaSeriale(NSeriale, setting) == 2 ? kMsgPortInUse : kMsgPortMissing);
  }
  // The list window sits just right of the main window's frame and is at least as tall as it.
  const QRect frame = frameGeometry();
  list_->move(frame.right() + 1, frame.top());
  list_->resize(list_->width(), std::max(list_->height(), frame.height()));
  list_->show();
  link.OnComm_Attivato();
  // Applies the current inventory kind to the stop options, so only the options allowed for that
  // kind are enabled and the matching one is checked.
  optInventory_Click(TpInventory);
}

void frmMain::closeEvent(QCloseEvent* event) {
  // closed_ makes the stop, the save and the window closing happen once even if close events
  // repeat; the event is accepted every time.
  if (!closed_) {
    closed_ = true;
    loop_->Stop();
    SerialeCfg cfg;
    cfg.port = NSeriale;
    cfg.velocita = Latin1(Velocita);
    cfg.terminale = Terminale;
    // Saves what the form holds now: NSeriale changes only when TxtNumCom_LostFocus accepts a
    // port, and Velocita only on a new baud choice.
    SaveSerialeCfg(cfg);
    monitor_->close();
    list_->close();
  }
  event->accept();
}

// --- helpers --------------------------------------------------------------------------------

void frmMain::Message(std::string_view text) {
  const QString message = FromUtf8(text);
  // With a hook set, no modal box is shown, so tests can run handlers that would otherwise block
  // in exec.
  if (messageHook) {
    messageHook(message);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vireo"), message, QMessageBox::Ok, this);
  box.exec();
}

void frmMain::ShowEsito(int esito) { txtEsito->setText(QString::number(esito)); }

void frmMain::ListHeader(const char* header) { list_->Append(QString::fromLatin1(header)); }

void frmMain::ListHeader(const char* command, Addressing mode) {
  const char* suffix = nullptr;
  switch (mode) {
    case Addressing::NoAddress: suffix = "NoAddress"; break;
    case Addressing::Addressed: suffix = "Address"; break;
    case Addressing::Selected: suffix = "Selected"; break;
  }
  if (!suffix) return;  // no such option: nothing is sent either
  list_->Append(QStringLiteral("^------%1%2-------^").arg(QString::fromLatin1(command), QString::fromLatin1(suffix)));
}

std::optional<BlockRequest> frmMain::Accepted(const Checked& checked) {
  if (!checked.request) Message(checked.message);
  return checked.request;
}

// --- handlers -------------------------------------------------------------------------------

void frmMain::optInventory_Click(int index) {
  TpInventory = index;
  // The looping kinds (Collision, No Collision) allow only "Stop + Scarico + Azzera"; every other
  // kind allows the first three and selects Stop. Example: clicking Collision disables three
  // options and checks the fourth.
  const bool loop = index == InventoryLoop::kCollision || index == InventoryLoop::kNoCollision;
  for (int i = 0; i < 3; ++i) optStopInventory->button(i)->setEnabled(!loop);
  optStopInventory->button(3)->setEnabled(loop);
  optStopInventory->button(loop ? 3 : 0)->setChecked(true);
  StopInventory = loop ? 3 : 0;
}

void frmMain::cmdStartInventory_Click() {
  lettori_->ListAnswers = false;
  // Only the two looping kinds get a header in the list.
  if (TpInventory == InventoryLoop::kCollision) ListHeader("^-------InventoryCollision-------^");
  if (TpInventory == InventoryLoop::kNoCollision) ListHeader("^-------InventoryNoCollision-------^");
  const bool started = loop_->Start(
      TpInventory, [this] { return Terminale; },
      [this](int esito, const std::optional<std::string>& codici) {
        ShowEsito(esito);
        // A result without codes only updates Esito. Codes that parse replace the whole list, so
        // it shows the latest set only.
        if (!codici) return;
        if (const auto codes = AnalizzaCodici(*codici)) {
          list_->Clear();
          for (const auto& code : *codes) list_->Append(QString::fromStdString(code));
        }
      });
  // When Start refuses, OnComm_Attivato is called on the link instead.
  if (!started) lettori_->Comunicazione.OnComm_Attivato();
}

void frmMain::cmdStopInventory_Click() {
  loop_->Stop();
  lettori_->ListAnswers = true;
}

void frmMain::cmdGetStati_Click() {
  lettori_->Philips.ReadState(Terminale, [this](int esito, const std::optional<std::string>& risposta) {
    ShowEsito(esito);
    // No answer becomes an empty text; the field changes only when StatiText yields a text.
    if (const auto text = StatiText(risposta.value_or(""))) txtGetStati->setText(QString::fromLatin1(text->c_str()));
  });
}

void frmMain::cmdSetStati_Click() {
  const auto stati = CheckStati(Latin1(txtStato1->text()), Latin1(txtstato2->text()));
  // If CheckStati refuses the values, nothing is sent.
  if (!stati) {
    Message(kMsgValore);
    return;
  }
  lettori_->Philips.SetStati(Terminale, stati->first, stati->second, [this](int esito) { ShowEsito(esito); });
}

void frmMain::cmdReadBlock_Click() {
  // The option id 0-2 becomes the Addressing value. The code field's text is passed in every mode,
  // but only the Addressed call below sends r.code.
  const auto mode = static_cast<Addressing>(TpReadBlock);
  const auto request = Accepted(CheckReadMultiple(Latin1(txtNblockRF->text()), Latin1(txtNblockRL->text()), mode,
                                                  Latin1(txtCodeRB->text())));
  if (!request) return;
  const BlockRequest& r = *request;
  auto done = [this](int esito, const std::optional<std::string>& data) {
    ShowEsito(esito);
    // No answer, or an empty one, leaves the list as it is; otherwise each block AnalizzaBlocchi
    // returns is appended.
    if (!data || data->empty()) return;
    if (const auto blocks = AnalizzaBlocchi(*data)) {
      for (const auto& b : *blocks) list_->Append(QString::fromStdString(b));
    }
  };
  auto& philips = lettori_->Philips;
  // The header is written before the command is sent, so the blocks from its answer follow it in
  // the list.
  ListHeader("ReadBlock", mode);
  switch (mode) {
    case Addressing::NoAddress:
      philips.ReadBlockNoAddress(Terminale, r.first, r.num, done);
      break;
    case Addressing::Addressed:
      philips.ReadBlockAddress(Terminale, r.first, r.num, r.code, done);
      break;
    case Addressing::Selected:
      philips.ReadBlockSelected(Terminale, r.first, r.num, done);
      break;
  }
}

void frmMain::cmdReadSingleBlock_Click() {
  const auto mode = static_cast<Addressing>(TpReadSingleBlock);
  const auto request =
      Accepted(CheckReadSingle(Latin1(txtBlkReadSingle->text()), mode, Latin1(txtCodeReadSingle->text())));
  if (!request) return;
  const BlockRequest& r = *request;
  auto done = [this](int esito, const std::optional<std::string>& risposta) {
    ShowEsito(esito);
    // A block is appended only when SingleBlockText yields one; a missing answer is treated as
    // empty text.
    if (const auto block = SingleBlockText(risposta.value_or(""))) list_->Append(QString::fromLatin1(block->c_str()));
  };
  auto& philips = lettori_->Philips;
  ListHeader("ReadSingleBlock", mode);
  switch (mode) {
    case Addressing::NoAddress:
      philips.ReadSigleBlockNoAddress(Terminale, r.first, done);
      break;
    case Addressing::Addressed:
      philips.ReadBSinglelockAddress(Terminale, r.first, r.code, done);
      break;
    case Addressing::Selected:
      philips.ReadSingleBlockSelected(Terminale, r.first, done);
      break;
  }
}

void frmMain::cmdAdd_Click() {
  // Only whole block texts go into the list, so that every entry can be sent as it stands.
  if (!IsHexOfLength(Latin1(txtBlockString->text()), 8)) {
    Message(kMsgBlockString);
    return;
  }
  // Stored upper case, so entries look alike whatever case was typed.
  lstWriteBlock->addItem(txtBlockString->text().toUpper());
}

void frmMain::cmdRemove_Click() {
  const int row = lstWriteBlock->currentRow();
  // Removes only when a current row exists and is also selected; a current row that is not
  // selected removes nothing.
  if (row >= 0 && lstWriteBlock->currentItem() && lstWriteBlock->currentItem()->isSelected()) {
    // takeItem hands ownership of the item to the caller, so it is deleted here.
    delete lstWriteBlock->takeItem(row);
  }
}

void frmMain::cmdWrite_Click() {
  const auto mode = static_cast<Addressing>(TpWriteBlock);
  std::vector<std::string> entries;
  // Entries are taken in list order; CheckWriteMultiple gets them with the counts and the block
  // field, and its request's data is what gets written.
  for (int i = 0; i < lstWriteBlock->count(); ++i) entries.push_back(Latin1(lstWriteBlock->item(i)->text()));
  const auto request = Accepted(CheckWriteMultiple(Latin1(txtBlokFW->text()), Latin1(txtNBlockW->text()), entries,
                                                   Latin1(txtBlockString->text()), mode, Latin1(txtCodeW->text())));
  if (!request) return;
  const BlockRequest& r = *request;
  auto done = [this](int esito) { ShowEsito(esito); };
  auto& philips = lettori_->Philips;
  ListHeader("Write", mode);
  switch (mode) {
    case Addressing::NoAddress:
      philips.WriteNoAddress(Terminale, r.first, r.num, r.data, done);
      break;
    case Addressing::Addressed:
      philips.WriteAddress(Terminale, r.first, r.num, r.data, r.code, done);
      break;
    case Addressing::Selected:
      philips.WriteSelected(Terminale, r.first, r.num, r.data, done);
      break;
  }
}

void frmMain::cmdWriteSingle_Click() {
  const auto mode = static_cast<Addressing>(TpWriteSingleBlock);
  const auto request = Accepted(CheckWriteSingle(Latin1(txtWriteSingleBlock->text()), Latin1(txtBlokStringSW->text()),
                                                 mode, Latin1(txtCodeSW->text())));
  if (!request) return;
  const BlockRequest& r = *request;
  auto done = [this](int esito) { ShowEsito(esito); };
  auto& philips = lettori_->Philips;
  ListHeader("WriteSingle", mode);
  switch (mode) {
    case Addressing::NoAddress:
      philips.WriteSingleNoAddress(Terminale, r.first, r.data, done);
      break;
    case Addressing::Addressed:
      philips.WriteSingleAddress(Terminale, r.first, r.data, r.code, done);
      break;
    case Addressing::Selected:
      philips.WriteSingleSelected(Terminale, r.first, r.data, done);
      break;
  }
}

void frmMain::cmdSetAddress_Click() {
  // Items read "00" to "32", so toInt gives the address: "07" becomes 7.
  const unsigned add = static_cast<unsigned>(cmbNewAdd->currentText().toInt());
  // The new baud is the list index; max keeps an empty combo's -1 from becoming a huge unsigned
  // value.
  const unsigned baud = static_cast<unsigned>(std::max(0, cmbNewBaud->currentIndex()));
  lettori_->Philips.SetSeriale(Terminale, add, baud, [this](int esito) { ShowEsito(esito); });
}

void frmMain::CmbBaudRate_Click() {
  // Choosing the speed already in use does nothing; a new one is stored in Velocita and applied to
  // the link at once.
  if (CmbBaudRate->currentText() == Velocita) return;
  Velocita = CmbBaudRate->currentText();
  lettori_->Comunicazione.SetCommSettings(Latin1(LinkSettings()));
}

// Text "00" to "32" gives the address. This runs on every index change, including the one
// Form_Load makes.
void frmMain::CmbTerminale_Click() { Terminale = CmbTerminale->currentText().toInt(); }

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TxtNumCom && event->type() == QEvent::FocusOut) TxtNumCom_LostFocus();
  // The event is always passed on, so the field still loses focus normally.
  return QWidget::eventFilter(watched, event);
}

void frmMain::TxtNumCom_LostFocus() {
  // Not a number: port 0, which does not exist.
  const int wanted = static_cast<int>(FieldNumber(Latin1(TxtNumCom->text()), 0, 65535).value_or(0));
  auto& link = lettori_->Comunicazione;
  // Leaving the field with the port the link already uses does nothing.
  if (wanted == link.CommPort()) return;
  std::string setting;
  // Result 1: the port is adopted and the current speed applied to it; 2: in use; anything else:
  // missing. On a refusal the field goes back to the port still in use.
  switch (link.AnalizzaSeriale(wanted, setting)) {
    case 1:
      NSeriale = wanted;
      link.SetCommPort(wanted);
      link.SetCommSettings(Latin1(LinkSettings()));
      break;
    case 2:
      Message(kMsgPortInUse);
      TxtNumCom->setText(QString::number(NSeriale));
      break;
    default:
      Message(kMsgPortMissing);
      TxtNumCom->setText(QString::number(NSeriale));
      break;
  }
}

}  // namespace vireo
