/*
 * Builds the PC/SC driver dialog and the About box. The driver dialog owns a driver control,
 * either the one passed in or the system's, and builds a PcscDriverInfo on top of it. Every label
 * text and the button's text and enabled state come from that info object: Refresh reads them
 * again after construction and after each toggle. The About box shows text that AboutText composes
 * from the product details and the link version.
 */
#include "app/shell_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/wait_cursor.h"
#include "app/dialog_logic.h"
#include "app/marlin_app.h"
#include "link/identification.h"

namespace {
// These are the window flags both dialogs use: a dialog window with a title and a close button.
Qt::WindowFlags DialogFlags() { return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; }
}  // namespace

CPCSCDriverInfo::CPCSCDriverInfo(std::unique_ptr<PcscDriverControl> control, QWidget* parent)
    : QDialog(parent, DialogFlags()), control_(control ? std::move(control) : CreateSystemPcscDriverControl()) {
  setWindowTitle(QStringLiteral("PC/SC Driver Information"));
  status_ = new QLabel;
  version_ = new QLabel;
  for (QLabel* label : {status_, version_}) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(180);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  toggle_ = new QPushButton(QStringLiteral("Start"));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(toggle_, &QPushButton::clicked, this, &CPCSCDriverInfo::OnToggle);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Status:")), 0, 0);
  grid->addWidget(status_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Version:")), 1, 0);
  grid->addWidget(version_, 1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(toggle_);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  // The dialog is held at its layout's size. The 180-pixel minimum width keeps the value panels
  // readable.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // info_ holds a reference to *control_, so the control must already be set, which the
  // initializer does. Initialise runs before Refresh so that the first texts shown reflect the
  // driver.
  info_ = std::make_unique<PcscDriverInfo>(*control_);
  info_->Initialise();
  Refresh();
}

CPCSCDriverInfo::~CPCSCDriverInfo() {
  info_.reset();  // closes the driver device before the control goes
}

void CPCSCDriverInfo::Refresh() {
  status_->setText(QString::fromStdString(info_->Status()));
  version_->setText(QString::fromStdString(info_->Version()));
  toggle_->setText(QString::fromStdString(info_->ButtonText()));
  toggle_->setEnabled(info_->ButtonEnabled());
}

void CPCSCDriverInfo::OnToggle() {
  std::string error;
  {
    // The wait cursor is scoped to the toggle alone, so it is gone before any error message
    // appears.
    WaitCursor wait;
    error = info_->Toggle();
  }
  if (!error.empty()) {
    // Errors go through the application's error reporting when TheApp() returns an object, and
    // otherwise to a plain critical message box.
    if (CMarlinApp* app = TheApp()) {
      app->Error(QString::fromStdString(error));
    } else {
      QMessageBox::critical(this, QStringLiteral("Error"), QString::fromStdString(error));
    }
  }
  // Refresh runs even after an error, so the status and the button show whatever state the driver
  // is now in.
  Refresh();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, DialogFlags()) {
  setWindowTitle(QStringLiteral("About"));
  const std::string text =
      AboutText(ProductName().toStdString(), ProductVersion().toStdString(), LegalNotice().toStdString(),
                CompanyName().toStdString(), GetLinkVersion());
  text_ = new QLabel(QString::fromStdString(text));
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* icon = new QLabel;
  // When no window icon is set, the style's information icon is used instead. Both are 32 by 32
  // pixels.
  icon->setPixmap(QApplication::windowIcon().isNull()
                      ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                      : QApplication::windowIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addSpacing(8);
  row->addWidget(text_, 1);
  auto* okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(okRow);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CAboutDlg::Text() const { return text_->text(); }
