/*
 * Builds the KSW property page: three edits for the logging window and period, a peak check box,
 * buttons that start, stop and read out a logger card, and a button that toggles the diagram
 * window. Each card button first points card_ at the current reader and selects the card, then
 * calls one KswCard operation and logs its outcome in blue or red. Get Temp. also copies the
 * card's settings back into the fields and feeds every read-out line to the log and the diagram.
 * The field texts are saved and restored in the "KSW" settings section.
 */
#include "tools/view_ksw.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/settings_format.h"
#include "link/reader_link.h"
#include "tools/ksw_diagram.h"
#include "widgets/wait_cursor.h"

namespace {

const char* const kDefaultLow = "20.0";
const char* const kDefaultHigh = "30.0";
const char* const kDefaultPeriod = "2";
const char* const kWindowTip = "All temperature values outside the low and high temperature are logged.";

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

CViewKSW::CViewKSW(PageServices& services, QWidget* parent) : CPropertyPage(services, QStringLiteral("KSW"), parent) {
  auto* group = new QGroupBox(QStringLiteral("Data Logger"));
  low_ = new QLineEdit;
  high_ = new QLineEdit;
  period_ = new QLineEdit;
  // Five characters hold values such as -25.5 or 100.0. Low and High accept any text here and are
  // checked only when Start parses them.
  low_->setMaxLength(5);
  high_->setMaxLength(5);
  // The period edit takes only digits, up to 999 seconds, though ParseKswWindow accepts up to
  // 65536.
  period_->setMaxLength(3);
  period_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), period_));
  low_->setToolTip(QString::fromLatin1(kWindowTip));
  high_->setToolTip(QString::fromLatin1(kWindowTip));
  period_->setToolTip(QStringLiteral("Periode time of logging."));
  peak_ = new QCheckBox(QStringLiteral("Pea&k Logging"));
  peak_->setToolTip(QStringLiteral("Only temperature peaks are logged."));
  // All three edits get the same width: that of "-000.00" plus room for the frame.
  for (QLineEdit* edit : {low_, high_, period_}) edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-000.00")) + 12);

  start_ = new QPushButton(QStringLiteral("Start"));
  stop_ = new QPushButton(QStringLiteral("Stop"));
  getTemp_ = new QPushButton(QStringLiteral("Get Temp."));
  showDiagram_ = new QPushButton(QStringLiteral("Show / Hide Diagram"));
  start_->setToolTip(QStringLiteral("Starts the temperature logging of a KSW card inside the antenna field."));
  stop_->setToolTip(QStringLiteral("Stops the temperature logging of a KSW card inside the antenna field."));
  getTemp_->setToolTip(QStringLiteral("Read the logged temperature values from a KSW card."));
  showDiagram_->setToolTip(QStringLiteral("Show/Hide the temperature diagram."));

  auto* grid = new QGridLayout(group);
  auto addField = [&](int row, const QString& caption, QLineEdit* edit) {
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
  };
  addField(0, QStringLiteral("&Low T. [°C]"), low_);
  addField(1, QStringLiteral("&High T. [°C]"), high_);
  addField(2, QStringLiteral("&Periode [sec]"), period_);
  grid->addWidget(peak_, 3, 0, 1, 2);
  // Column 2 stays empty as a gap between the fields and the buttons, and column 4 takes the spare
  // width, so both stay at the left.
  grid->setColumnMinimumWidth(2, 24);
  grid->addWidget(start_, 0, 3);
  grid->addWidget(stop_, 1, 3);
  grid->addWidget(getTemp_, 2, 3);
  grid->addWidget(showDiagram_, 3, 3);
  grid->setColumnStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);

  connect(start_, &QPushButton::clicked, this, &CViewKSW::OnStart);
  connect(stop_, &QPushButton::clicked, this, &CViewKSW::OnStop);
  connect(getTemp_, &QPushButton::clicked, this, &CViewKSW::OnGetTemp);
  connect(showDiagram_, &QPushButton::clicked, this, &CViewKSW::OnShowDiagram);

  // The defaults are set first, so any key missing from a restored settings section leaves its
  // factory value in place.
  LoadFactoryDefaults();
  // The diagram window lives as long as the page and starts hidden.
  diagram_ = new CKSWDiagram(this);
  diagram_->hide();
  Services().AddToolWindow(diagram_);
  // Sets the button states for the reader as it stands when the page is built.
  OnReaderChanged();
}

// Deleting a child widget removes it from its parent, so the page's own child cleanup does not
// meet it again.
CViewKSW::~CViewKSW() { delete diagram_.data(); }

void CViewKSW::OnReaderChanged() {
  // The card buttons need an open reader that supports "use iso15693"; Show / Hide Diagram stays
  // enabled either way.
  const bool usable = Services().ReaderOpen() && IsCommandSupported("use iso15693", Services().Device());
  for (QPushButton* button : {start_, stop_, getTemp_}) button->setEnabled(usable);
  // Without a usable reader the diagram is emptied and repainted, so it shows "No Data Available!"
  // instead of readings from an earlier card.
  if (!usable && diagram_) {
    diagram_->ClearDiagram();
    diagram_->update();
  }
}

void CViewKSW::LoadFactoryDefaults() {
  low_->setText(QString::fromLatin1(kDefaultLow));
  high_->setText(QString::fromLatin1(kDefaultHigh));
  period_->setText(QString::fromLatin1(kDefaultPeriod));
  peak_->setChecked(false);
}

void CViewKSW::Serialize(CSettingsArchive& archive) {
  // The fields are stored as typed, unparsed, so an invalid value survives a save and is reported
  // at the next Start.
  if (archive.IsStoring()) {
    archive.WriteString(settings::SectionWriter("KSW")
                            .Text("LowTemp", Text(low_))
                            .Text("HighTemp", Text(high_))
                            .Text("Periode", Text(period_))
                            .Int("Peak", peak_->isChecked() ? 1 : 0)
                            .Finish());
    return;
  }
  const auto section = archive.ReadSection("KSW");
  // Without a KSW section, or for any key missing from it, the field keeps its current text. Any
  // nonzero Peak checks the box.
  if (!section) return;
  std::string text;
  if (section->Text("LowTemp", text)) low_->setText(QString::fromStdString(text));
  if (section->Text("HighTemp", text)) high_->setText(QString::fromStdString(text));
  if (section->Text("Periode", text)) period_->setText(QString::fromStdString(text));
  int peak = 0;
  if (section->Int("Peak", peak)) peak_->setChecked(peak != 0);
}

void CViewKSW::Log(const char* text, int colour) { Services().LogAnswer(text, false, colour); }

bool CViewKSW::SelectCard() {
  // The reader is set again on every action, so a change of device, port, family or ASCII mode
  // since the last action takes effect.
  card_.SetReader(Services().Device(), Services().Port(), Services().ReaderFamily(), Services().AsciiMode());
  if (card_.SelectCard()) return true;
  Log("Can not select card!", ColourRed);
  return false;
}

void CViewKSW::OnStart() {
  WaitCursor wait;
  // Fields that cannot make a frame are refused before anything goes to the card.
  KswWindow window;
  std::string error;
  if (!ParseKswWindow(Text(low_), Text(high_), Text(period_), window, error)) {
    Log(error.c_str(), ColourRed);
    return;
  }
  // The card is selected only after the fields parse, and the settings of card_ are changed only
  // after the selection succeeds.
  if (!SelectCard()) return;
  card_.SetPeak(peak_->isChecked());
  card_.SetPeriod(window.seconds);
  card_.SetLow(window.low);
  card_.SetHigh(window.high);
  const KswResult result = card_.StartLogging();
  if (result == KswResult::Ok) {
    Log("Logger On", ColourBlue);
    return;
  }
  // An out-of-range window gets its own line first, followed by the general failure line that
  // every failed start logs.
  if (result == KswResult::WindowOutOfRange) Log(kKswOutOfRange, ColourRed);
  Log("Can not activate logging!", ColourRed);
}

void CViewKSW::OnStop() {
  WaitCursor wait;
  if (!SelectCard()) return;
  if (card_.StopLogging() == KswResult::Ok) {
    Log("Logger Off", ColourBlue);
    return;
  }
  Log("Can not deactivate logging!", ColourRed);
  Log("Be sure the card is in the field!", ColourRed);
}

void CViewKSW::OnGetTemp() {
  WaitCursor wait;
  if (!SelectCard()) return;
  // The diagram is cleared before the read-out, so a failed read leaves it empty rather than
  // showing the readings of an earlier card.
  diagram_->ClearDiagram();
  const std::string values = card_.ReadLoggedValues();
  if (values.empty()) {
    Log("Can not get temperature values or no values available!", ColourRed);
    Log("Be sure the card is in the field!", ColourRed);
    diagram_->update();
    return;
  }
  // The fields now show what card_ holds after the read-out: the period in whole seconds, and Low
  // and High to one decimal.
  peak_->setChecked(card_.GetPeak());
  period_->setText(QString::asprintf("%i", card_.GetPeriod()));
  low_->setText(QString::asprintf("%.1f", static_cast<double>(card_.GetLow())));
  high_->setText(QString::asprintf("%.1f", static_cast<double>(card_.GetHigh())));
  size_t start = 0;
  // Splits on '\n', including a last line without a newline: "a\nb" gives "a" and "b". Every line
  // goes to the log. AddReading refuses lines that are not readings, and its result is ignored
  // here.
  for (;;) {
    const size_t end = values.find('\n', start);
    const std::string line = values.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Services().LogAnswer(line, false, ColourBlack);
    diagram_->AddReading(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  diagram_->update();
}

void CViewKSW::OnShowDiagram() {
  // Only the visibility changes; the window keeps its data while hidden.
  diagram_->setVisible(!diagram_->isVisible());
}
