#pragma once
// Small helpers the card pages share to lay out their controls.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <span>

#include "pages/card_page_conventions.h"
#include "pages/card_page_widgets.h"

inline QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

inline QLabel* CardLabel(std::string_view text) { return new QLabel(Latin1(text)); }

// One button per command, disabled until a reader allows it, with its caption and tool-tip.
template <class Buttons, class Slot>
void MakeCommandButtons(std::span<const cardpage::CommandDescription> commands, Buttons& buttons, QObject* owner, Slot slot) {
  for (size_t c = 0; c < commands.size(); ++c) {
    QPushButton* button = MakeCommandButton(commands[c]);
    QObject::connect(button, &QPushButton::clicked, owner, [slot, c] { slot(static_cast<int>(c)); });
    buttons[c] = button;
  }
}

// An edit sized for `digits` characters.
inline void FitDigits(QWidget* control, int digits) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(digits + 2, QLatin1Char('W'))) + 12);
  }
}
