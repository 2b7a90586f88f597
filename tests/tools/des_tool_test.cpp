// The DES tool window: results, formatting on focus loss, strength texts, histories, and its
// place among the shell's tool windows.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "shell_test_support.h"
#include "tools/des_tool.h"

namespace {

// Collects a combo box's entries in list order, so a test can compare a whole history at once.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Types into a box and moves the focus away, as the user does.
void Enter(CDESTool& tool, QComboBox* box, const QString& text) {
  // Focus goes into the box first, so moving it to the result field afterwards is a real focus
  // loss, which is when the tool formats the text; processEvents delivers each focus change before
  // the next step.
  box->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  box->setEditText(text);
  tool.ResultField()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
}

}  // namespace

class DesToolTest : public QObject {
  Q_OBJECT

 private slots:
  void tripleDesResultAndStrengths() {
    CDESTool tool;
    tool.show();
    tool.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&tool));
    QCOMPARE(tool.windowTitle(), QStringLiteral("DES Encryption / Decryption"));
    // Before any key is entered, the strength label reads N/A.
    QCOMPARE(tool.LeftStrength()->text(), QStringLiteral("N/A"));
    QCOMPARE(tool.EncryptButton()->toolTip(), QStringLiteral("Encrypts data with DES or 3DES algorithm."));
    QCOMPARE(tool.DecryptButton()->toolTip(), QStringLiteral("Decrypts data with DES or 3DES algorithm."));

    // Equal halves: triple DES gives the single DES known answer.
    Enter(tool, tool.KeyBox(), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
    Enter(tool, tool.DataBox(), QStringLiteral("4E6F772069732074"));
    tool.EncryptButton()->click();
    QCOMPARE(tool.ResultField()->text(), QStringLiteral("3FA40E8A984D4815"));
    QCOMPARE(tool.LeftStrength()->text(), QStringLiteral("GOOD"));
    QCOMPARE(tool.RightStrength()->text(), QStringLiteral("GOOD"));

    // A weak right half with its parity bits set; a short key is padded to 16 digits.
    Enter(tool, tool.KeyBox(), QStringLiteral("E001E001F101F1011F1F1F1F0E0E0E0E"));
    // The strength labels update on the key box losing focus alone, without any button click.
    QCOMPARE(tool.LeftStrength()->text(), QStringLiteral("SEMI WEAK"));
    QCOMPARE(tool.RightStrength()->text(), QStringLiteral("WEAK"));
    tool.EncryptButton()->click();
    shell_test::Shot(&tool, "des_tool_triple");
    const QString cipher = tool.ResultField()->text();
    // Decrypting the ciphertext under the same key must give back the original data block, a round
    // trip.
    Enter(tool, tool.DataBox(), cipher);
    tool.DecryptButton()->click();
    QCOMPARE(tool.ResultField()->text(), QStringLiteral("4E6F772069732074"));

    // A 4-digit key is left-padded with zeros to 16 digits; with a single-length key the right
    // half has nothing to rate, so it reads N/A.
    Enter(tool, tool.KeyBox(), QStringLiteral("1234"));
    QCOMPARE(tool.KeyBox()->currentText(), QStringLiteral("0000000000001234"));
    QCOMPARE(tool.RightStrength()->text(), QStringLiteral("N/A"));
    // Twenty digits exceed 16, so the padding goes up to 32: twelve zeros, then the twenty digits.
    Enter(tool, tool.KeyBox(), QStringLiteral("11112222333344445555"));
    QCOMPARE(tool.KeyBox()->currentText(), QStringLiteral("00000000000011112222333344445555"));
    // Data is padded to 16 characters even when it is not hex: "zz" gets fourteen zeros and is
    // otherwise kept as typed.
    Enter(tool, tool.DataBox(), QStringLiteral("zz"));
    QCOMPARE(tool.DataBox()->currentText(), QStringLiteral("00000000000000zz"));
  }

  // The window is never shown here; each Encrypt click alone records the current data and key in
  // their histories.
  void historiesAreMostRecentFirstWithoutDuplicates() {
    CDESTool tool;
    for (const char* data : {"1111111111111111", "2222222222222222", "1111111111111111"}) {
      tool.DataBox()->setEditText(QString::fromLatin1(data));
      tool.EncryptButton()->click();
    }
    // The third entry repeats the first, so it moves back to the front instead of being added
    // again, leaving two items.
    QCOMPARE(Items(tool.DataBox()), (QStringList{QStringLiteral("1111111111111111"), QStringLiteral("2222222222222222")}));
    QCOMPARE(tool.DataBox()->currentText(), QStringLiteral("1111111111111111"));
    // Three encryptions with the same key leave a single key history entry.
    QCOMPARE(Items(tool.KeyBox()), QStringList{QStringLiteral("0000000000000000")});
  }

  void isTheShellsToolWindowAndKeepsItsAccelerators() {
    bool started = false;
    // Starts the whole application with a message handler that answers Ok to every request.
    auto app = shell_test::StartApp([](const MessageRequest&) { return QMessageBox::Ok; }, {}, started);
    QVERIFY(started);
    auto* tool = qobject_cast<CDESTool*>(app->view->DesToolWindow());
    QVERIFY(tool != nullptr);
    // The tool window exists from startup but stays hidden until its command is triggered.
    QVERIFY(!tool->isVisible());
    app->mainFrame->Action(CMainFrame::Command::DesTool)->trigger();
    QVERIFY(tool->isVisible());
    tool->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tool));
    // The terminal's state is read first, so the check holds whichever way it starts.
    const bool terminalShown = app->view->TerminalWindow()->isVisible();
    // Ctrl+T pressed inside the tool's key box must still reach the shell's accelerator and toggle
    // the terminal window.
    QTest::keyClick(tool->KeyBox(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(app->view->TerminalWindow()->isVisible(), !terminalShown);
  }
};

int main(int argc, char** argv) { return shell_test::Run<DesToolTest>(argc, argv); }

#include "des_tool_test.moc"
