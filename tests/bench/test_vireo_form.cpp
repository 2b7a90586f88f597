// The bench main form, offscreen, against the simulated bench reader on com1.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "bench/frm_main.h"
#include "platform/serial_port.h"
#include "vireo_test_support.h"

using namespace vireo;
using vireo_test::WaitFor;

namespace {

// Saves a picture only when the screenshot folder variable is set. Processing events first lets
// pending paints finish.
void Shot(QWidget* widget, const char* name) {
  const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QCoreApplication::processEvents();
  widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Converts UTF-8 text, such as the message constants, using its explicit length, so the text needs
// no terminator.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// For each test slot, init starts a fresh simulator on com1 and a fresh main form. cleanup then
// removes the form first and the simulator after it.
class VireoFormTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<vireo_sim::Simulator> sim_;
  std::unique_ptr<frmMain> form_;
  // Collects, through the form's messageHook, every message the form would otherwise show in a
  // box.
  QStringList messages_;

  void Start() {
    vireo_sim::SimConfig config;
    // A short interval makes continuous mode fill the list quickly in the inventory test.
    config.continuousIntervalMs = 50;
    sim_ = vireo_test::StartSim("com1", config);
    QVERIFY(sim_);
    form_ = std::make_unique<frmMain>();
    form_->messageHook = [this](const QString& text) { messages_ << text; };
    form_->show();
    // Form_Load runs the start-up that opens the port. Its messages are cleared so that each test
    // sees only its own.
    form_->Form_Load();
    messages_.clear();
  }
  void Stop() {
    // Stop may run twice, once from a test and then from cleanup, because form_ is checked before
    // it is closed.
    if (form_) form_->close();
    form_.reset();
    sim_.reset();
  }
  // The result field reads "0" after an answered command and "1" after a time-out or a missing
  // port, as the tests below expect.
  QString Esito() const { return form_->txtEsito->text(); }

 private slots:
  void init() { Start(); }
  void cleanup() { Stop(); }

  void startUpOpensThePortAndPlacesTheList() {
    auto& link = form_->Lettori().Comunicazione;
    QVERIFY(link.PortOpen());
    // Start-up defaults: com1 at 9600,N,8,1 with asynchronous reception and terminal address 32.
    QCOMPARE(link.CommPort(), 1);
    QCOMPARE(link.CommSettings(), std::string("9600,N,8,1"));
    QVERIFY(link.AsyncReception());
    QCOMPARE(form_->Terminale, 32);
    QCOMPARE(form_->CmbTerminale->currentText(), QStringLiteral("32"));
    QCOMPARE(form_->TxtNumCom->text(), QStringLiteral("1"));
    QVERIFY(form_->Inventory()->isVisible());
    // The inventory window opens to the right of the main form's frame.
    QVERIFY(form_->Inventory()->x() > form_->frameGeometry().right());
    QVERIFY(!form_->Monitor()->isVisible());
    // Collision is the starting option: only the last stop option is offered, and selected.
    QVERIFY(!form_->optStopInventory->button(0)->isEnabled());
    QVERIFY(form_->optStopInventory->button(3)->isChecked());
    Shot(form_.get(), "vireo_main");
  }

  void inventoryStartStopWithACommandBetween() {
    // Starting the loop turns list answers off and fills the inventory with the three tags the
    // simulator reports.
    form_->cmdStartInventory->click();
    QVERIFY(form_->running());
    QVERIFY(!form_->Lettori().ListAnswers);
    QVERIFY(WaitFor([&] { return form_->Inventory()->Entries() == QStringList{"E004010012345678", "E0040100AABBCCDD", "E004010055667788"}; }));
    QCOMPARE(Esito(), QStringLiteral("0"));
    // A command pressed during the loop runs between two inventories.
    form_->txtStato1->setText("1");
    form_->txtstato2->setText("14");
    form_->cmdSetStati->click();
    // The get answer shows the two states just set, 1 and 14, as "0114", and the loop keeps
    // running.
    form_->cmdGetStati->click();
    QVERIFY(WaitFor([&] { return form_->txtGetStati->text() == QStringLiteral("0114"); }));
    QVERIFY(form_->running());
    Shot(form_->Inventory(), "vireo_list_inventory");
    form_->cmdStopInventory->click();
    // Stopping is awaited because the loop ends later, after which list answers and asynchronous
    // reception are on again.
    QVERIFY(WaitFor([&] { return !form_->InventoryActive(); }));
    QVERIFY(form_->Lettori().ListAnswers);
    QVERIFY(form_->Lettori().Comunicazione.AsyncReception());
    const auto frames = vireo_test::FrameTexts(sim_->ReceivedBytes());
    QVERIFY(frames.size() >= 4);
    // At least four frames went out, and none of them was a lone "?".
    QVERIFY(std::count(frames.begin(), frames.end(), std::string("?")) == 0);

    // After the loop, what the reader sends by itself is listed.
    const int before = form_->Inventory()->List->count();
    // Continuous mode makes the reader send on its own every 50 ms, and three new entries show
    // that those answers are listed.
    form_->cmdContinuousSet->click();
    QVERIFY(WaitFor([&] { return form_->Inventory()->List->count() >= before + 3; }));
    form_->cmdExitContinuous->click();
    QVERIFY(WaitFor([&] { return !sim_->Continuous(); }));
  }

  void otherInventoryOptionsSendNothing() {
    // Choosing the first inventory option selects the first stop option and disables the last one.
    form_->optInventory->button(0)->click();
    QVERIFY(form_->optStopInventory->button(0)->isChecked());
    QVERIFY(!form_->optStopInventory->button(3)->isEnabled());
    // After the port's deactivation handler has run, a start sends no byte and starts no loop,
    // while reception stays asynchronous.
    form_->Lettori().Comunicazione.OnComm_Disattivato();
    form_->cmdStartInventory->click();
    vireo_test::Pause(100);
    QVERIFY(!form_->InventoryActive());
    QVERIFY(!form_->Lettori().ListAnswers);
    QVERIFY(form_->Lettori().Comunicazione.AsyncReception());
    QVERIFY(sim_->ReceivedBytes().empty());
  }

  void multipleWriteNeedsEnoughListEntries() {
    // With First Block 4 and Num Blocchi 2, the write needs three list entries. Two are refused
    // with a message and no byte sent, and three write blocks 4, 5 and 6.
    form_->txtBlokFW->setText("4");
    form_->txtNBlockW->setText("2");
    for (const char* block : {"0A0B0C0D", "1A1B1C1D"}) {
      form_->txtBlockString->setText(block);
      form_->cmdAdd->click();
    }
    form_->cmdWrite->click();
    QCOMPARE(messages_, QStringList{Utf8(kMsgListCount)});
    QCOMPARE(messages_.front(), QStringLiteral("Il numero di stringhe blocchi è minore del valore del campo Num Blocchi"));
    QVERIFY(sim_->ReceivedBytes().empty());
    form_->txtBlockString->setText("2A2B2C2D");
    form_->cmdAdd->click();
    form_->cmdWrite->click();
    QVERIFY(WaitFor([&] { return Esito() == QStringLiteral("0"); }));
    // The simulator's own block store confirms each block that was written.
    QCOMPARE(QString::fromStdString(sim_->Block(0, 4)), QStringLiteral("0A0B0C0D"));
    QCOMPARE(QString::fromStdString(sim_->Block(0, 5)), QStringLiteral("1A1B1C1D"));
    QCOMPARE(QString::fromStdString(sim_->Block(0, 6)), QStringLiteral("2A2B2C2D"));
    // With list answers on, the header is followed by the reader's ACK.
    QCOMPARE(form_->Inventory()->Entries().mid(form_->Inventory()->Entries().size() - 2),
             (QStringList{QStringLiteral("^------WriteNoAddress-------^"), QStringLiteral("\x06")}));

    // Read them back: the multiple read lists Num Block + 1 blocks.
    form_->txtNblockRF->setText("4");
    form_->txtNblockRL->setText("2");
    form_->cmdReadBlock->click();
    QVERIFY(WaitFor([&] { 
      const QStringList all = form_->Inventory()->Entries();
      return all.size() >= 3 && all.mid(all.size() - 3) == QStringList{"0A0B0C0D", "1A1B1C1D", "2A2B2C2D"};
    }));
    form_->txtNblockRF->setText("28");
    form_->cmdReadBlock->click();
    // A First Block of 28 is refused with a message.
    QCOMPARE(messages_.last(), QStringLiteral("Il valore di First Block non è valido"));
  }

  void addressedSingleReadFromTheList() {
    // The second single-read option reads by address, which enables the Code field.
    form_->optReadSingleBlock->button(1)->click();
    QVERIFY(form_->txtCodeReadSingle->isEnabled());
    form_->txtBlkReadSingle->setText("9");
    form_->txtCodeReadSingle->setText("E0040100AABBCC");
    form_->cmdReadSingleBlock->click();
    // A 14-digit code is refused, and the 16-digit code below is accepted.
    QCOMPARE(messages_.last(), QStringLiteral("Il valore di Code non è valido"));
    form_->txtCodeReadSingle->setText("E0040100AABBCCDD");
    form_->cmdReadSingleBlock->click();
    QVERIFY(WaitFor([&] { return form_->Inventory()->Entries().last() == QString::fromStdString(sim_->Block(1, 9)); }));
    // Header, the whole answer (list answers is on), the block.
    QCOMPARE(form_->Inventory()->Entries().at(form_->Inventory()->Entries().size() - 3),
             QStringLiteral("^------ReadSingleBlockAddress-------^"));
  }

  void monitorShowsTheExchangeAndATimeOut() {
    MonCom* mon = form_->Monitor();
    // The monitor starts in its compact view.
    QVERIFY(!mon->FullView());
    form_->cmdMonitor->click();
    QVERIFY(mon->isVisible());
    form_->cmdGetStati->click();
    QVERIFY(WaitFor([&] { return Esito() == QStringLiteral("0"); }));
    // Address 32 is "`" (60h); ReadState has the length "01" and the text "5A".
    QVERIFY(mon->TextComandoHex->text().startsWith(QStringLiteral(" 4 4 4 2 69 60 30 31 35 41 3")));
    QVERIFY(mon->RispostaHex->text().startsWith(QStringLiteral(" 2 69 60 30 30 30 30 3 ")));
    const QString last = mon->Txt_UltimaRisposta->text();
    QVERIFY(!last.isEmpty());
    Shot(mon, "vireo_monitor_compact");
    // A double click switches the monitor to its full view, which shows the hex command line.
    QTest::mouseDClick(mon, Qt::LeftButton);
    QVERIFY(mon->FullView());
    QVERIFY(mon->TextComandoHex->isVisible());
    Shot(mon, "vireo_monitor_full");

    // With the reader silent and a 200 ms answer time-out, the result turns "1", the time-out lamp
    // turns cyan, and the last-answer field keeps the previous exchange.
    sim_->SetSilent(true);
    form_->Lettori().Comunicazione.SetAnswerTimeout(200);
    form_->cmdGetStati->click();
    QVERIFY(WaitFor([&] { return Esito() == QStringLiteral("1"); }));
    QCOMPARE(mon->LedTO->palette().color(QPalette::Window), QColor(0x00FFFF));
    QCOMPARE(mon->Txt_UltimaRisposta->text(), last);
    sim_->SetSilent(false);
    form_->cmdGetStati->click();
    QVERIFY(WaitFor([&] { return Esito() == QStringLiteral("0"); }));
    // An answered command afterwards turns the lamp back to dark blue.
    QCOMPARE(mon->LedTO->palette().color(QPalette::Window), QColor(0x000080));
  }

  void startUpOnAMissingPortStaysUsable() {
    Stop();
    const QString path = QString::fromStdString(SerialeCfgPath());
    QDir().mkpath(QFileInfo(path).path());
    // A settings file holds the port, the baud rate and a third value on separate lines. The
    // second content cannot be read as such and must leave the defaults in place.
    for (const char* content : {"42\n38400\n5\n", "garbage\n\x01\x02\x03\n"}) {
      {
        QFile cfg(path);
        QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cfg.write(content);
      }
      messages_.clear();
      // A separate form on the stack, since Stop has already released form_ and the simulator.
      frmMain form;
      form.messageHook = [this](const QString& text) { messages_ << text; };
      form.show();
      form.Form_Load();
      // The first character tells the two file contents apart.
      if (content[0] == '4') {
        // com42 is nobody's port here: said at once, and commands come back unanswered.
        QCOMPARE(messages_, QStringList{QStringLiteral("Seriale inesistente")});
        QCOMPARE(form.TxtNumCom->text(), QStringLiteral("42"));
        QCOMPARE(form.CmbBaudRate->currentText(), QStringLiteral("38400"));
        form.cmdGetStati->click();
        // Commands on the missing port end with result "1" within three seconds.
        QVERIFY(WaitFor([&] { return form.txtEsito->text() == QStringLiteral("1"); }, 3000));
        form.cmdStartInventory->click();
        vireo_test::Pause(300);
        // An inventory started on the missing port can still be stopped.
        form.cmdStopInventory->click();
        QVERIFY(WaitFor([&] { return !form.InventoryActive(); }, 3000));
      } else {
        // Garbage keeps the defaults: com1 at 9600, where the simulated reader is.
        QVERIFY(messages_.isEmpty());
        QCOMPARE(form.TxtNumCom->text(), QStringLiteral("1"));
        QCOMPARE(form.CmbBaudRate->currentText(), QStringLiteral("9600"));
      }
      form.close();
    }
    // Start rebuilds the fixture so that cleanup finds a form and a simulator again.
    Start();
  }

  void portChangeProbesTheNewPort() {
    auto& link = form_->Lettori().Comunicazione;
    auto other = vireo_test::StartSim("com2");
    QVERIFY(other);
    SerialPort holder;
    // Holding com2 open here makes the form find that port busy.
    QCOMPARE(holder.Open("com2"), SerialStatus::Ok);
    form_->TxtNumCom->setText("2");
    // LostFocus is called directly to run the port check. On refusal the field returns to the
    // current port and the link stays on com1.
    form_->TxtNumCom_LostFocus();
    QCOMPARE(messages_, QStringList{QStringLiteral("Seriale già utilizzata")});
    QCOMPARE(form_->TxtNumCom->text(), QStringLiteral("1"));
    QCOMPARE(link.CommPort(), 1);
    QVERIFY(link.PortOpen());

    form_->TxtNumCom->setText("1");  // the current port is not probed
    form_->TxtNumCom_LostFocus();
    // No new message, because the unchanged port is not probed.
    QCOMPARE(messages_.size(), 1);
    form_->TxtNumCom->setText("0");
    form_->TxtNumCom_LostFocus();
    // Port 0 is reported as nonexistent.
    QCOMPARE(messages_.last(), QStringLiteral("Seriale inesistente"));

    holder.Close();
    form_->TxtNumCom->setText("2");
    // Once com2 is free, the change goes through without a message and the link follows the new
    // simulator's device path.
    form_->TxtNumCom_LostFocus();
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(form_->NSeriale, 2);
    QCOMPARE(link.CommPort(), 2);
    QVERIFY(link.DevicePath() == other->LinkPath());
    form_->cmdGetStati->click();
    QVERIFY(WaitFor([&] { return Esito() == QStringLiteral("0"); }));
    // The command reached the reader on com2.
    QVERIFY(!other->ReceivedBytes().empty());

    // Closing writes the settings file into the configuration folder.
    form_->close();
    QFile cfg(QString::fromStdString(SerialeCfgPath()));
    QVERIFY(cfg.open(QIODevice::ReadOnly));
    // The file holds the port, baud rate and terminal address, one per line.
    QCOMPARE(cfg.readAll(), QByteArray("2\n9600\n32\n"));
  }
};

int main(int argc, char** argv) {
  // Both temporary folders are placed in the environment before PrivatePortDirectory and the
  // application are set up, and they are removed when main returns after the tests.
  QTemporaryDir portDir;
  QTemporaryDir configDir;
  qputenv("COMPORT_DIR", portDir.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
  PtyLine::PrivatePortDirectory();
  QApplication app(argc, argv);
  VireoFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_vireo_form.moc"
