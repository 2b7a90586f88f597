/*
 * Builds the two modal dialogs of the firmware update, which share one OK/Cancel box wired to
 * accept and reject. CPassword stores the typed text only when OK is pressed and wipes its stored
 * copy when destroyed. CPINCode follows the edit's text on every change, starting from a preset
 * value. Callers must therefore check exec()'s result themselves.
 */
#include "firmware/firmware_dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

void WipeString(QString& text) {
  text.fill(QChar(u'\0'));
  text.clear();
}

CPassword::CPassword(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Enter Password"));
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMaxLength(16);
  // The edit is made about 20 wide characters across, more than its 16-character limit.
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W'))));
  auto* label = new QLabel(QStringLiteral("&Enter Password"), this);
  label->setBuddy(edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(OkCancel(this));
  // The dialog takes its layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The stored password is wiped on destruction whether or not a caller took it.
CPassword::~CPassword() { WipeString(password_); }

void CPassword::accept() {
  // Only OK stores the text; after Cancel, password_ stays empty.
  password_ = edit_->text();
  // The edit's own copy goes at once; the caller wipes the one it takes.
  edit_->setText(QString(edit_->text().size(), QLatin1Char(' ')));
  edit_->clear();
  QDialog::accept();
}

CPINCode::CPINCode(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Enter PIN Code"));
  edit_ = new QLineEdit(QStringLiteral("3C5A96E1"), this);
  edit_->setMaxLength(8);
  // pin_ takes the preset text at once, so Pin() returns it even when nothing is typed.
  pin_ = edit_->text();
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { pin_ = text; });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter PIN Code to activate the Bootloader."), this));
  layout->addWidget(edit_);
  layout->addWidget(OkCancel(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
