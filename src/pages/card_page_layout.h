#pragma once
// Small helpers the card pages share to lay out their controls.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <span>

#include "pages/card_page_conventions.h"

inline QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

inline QLabel* CardLabel(std::string_view text) { return new QLabel(Latin1(text)); }

// One button per command, disabled until a reader allows it, with its caption and tool-tip.
template <class Buttons, class Slot>
void MakeCommandButtons(std::span<const cardpage::CommandDescription> commands, Buttons& buttons, QObject* owner, Slot slot) {
  for (size_t c = 0; c < commands.size(); ++c) {
    auto* button = new QPushButton(Latin1(commands[c].caption));
    if (!commands[c].toolTip.empty()) button->setToolTip(Latin1(commands[c].toolTip));
    button->setEnabled(false);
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
