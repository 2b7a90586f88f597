/*
 * Builds the Jewel page and runs its commands as series of frames from jewel_page::CommandFrames,
 * sent one at a time. Get UID first sends an empty-parameter command logged as ISO ReqA. It then
 * sends the UID frames and copies the UID from the last answer into the UID field. Other commands
 * send every frame except the last and check each acknowledgement, then hand the last frame to
 * SendCommand without reading its answer here. Any failed check logs a red error and stops the
 * sequence.
 */
#include "pages/view_jewel_tag.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "link/framing.h"
#include "link/reader_link.h"
#include "pages/card_page_layout.h"
#include "widgets/wait_cursor.h"

namespace jw = jewel_page;

CViewJewelTag::CViewJewelTag(PageServices& services, QWidget* parent)
    : CPropertyPage(services, QStringLiteral("Jewel"), parent),
      fields_(new CCardFields(jw::kPage, [this] { return Services().Device() != nullptr; }, this)) {
  // Get UID needs to read its answer on this page, so it bypasses Run.
  MakeCommandButtons(jw::kCommands, buttons_, this, [this](int c) {
    if (c == jw::GetUid) {
      GetUid();
    } else {
      Run(static_cast<jw::Command>(c));
    }
  });
  auto* tag = new QGroupBox(QStringLiteral("Jewel Tag"));
  auto* grid = new QGridLayout(tag);
  grid->addWidget(CardLabel("UID"), 0, 0);
  grid->addWidget(fields_->AddEdit(jw::Uid), 0, 1);
  // UID gets room for 8 digits; Add and Data below get room for 2 each.
  FitDigits(fields_->Control(jw::Uid), 8);
  grid->addWidget(buttons_[jw::GetUid], 0, 2);
  grid->addWidget(CardLabel("Add"), 1, 0);
  grid->addWidget(fields_->AddEdit(jw::Add), 1, 1);
  grid->addWidget(CardLabel("Data"), 2, 0);
  grid->addWidget(fields_->AddEdit(jw::Data), 2, 1);
  FitDigits(fields_->Control(jw::Add), 2);
  FitDigits(fields_->Control(jw::Data), 2);
  grid->addWidget(buttons_[jw::Read], 1, 2);
  grid->addWidget(buttons_[jw::ReadAll], 1, 3);
  grid->addWidget(buttons_[jw::WriteErase], 2, 2);
  grid->addWidget(buttons_[jw::WriteNoErase], 2, 3);
  grid->setColumnStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tag);
  layout->addStretch(1);
}

// Buttons are all enabled or all disabled, and disabling them also resets ApplyPending.
void CViewJewelTag::OnReaderChanged() {
  const bool enabled = jw::CommandsEnabled(ReaderFactsOf(Services()));
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
  if (!enabled) ApplyPending = 0;
}

void CViewJewelTag::Serialize(CSettingsArchive& archive) { fields_->Serialize(archive); }

void CViewJewelTag::LoadFactoryDefaults() { fields_->LoadDefaults(); }

void CViewJewelTag::GetUid() {
  if (Services().Device() == nullptr) return;
  const bool ascii = Services().AsciiMode();
  // The guard's scope is the whole method, including the final update of the UID field.
  WaitCursor wait;
  ReadModeGuard normal(Services().Port());
  std::string answer;
  // No parameters are added, so the frame carries only what ParameterBuilder::Finish produces.
  ExecuteCommand(cardpage::ParameterBuilder(ascii).Finish().data, "ISO ReqA", Services().Device(), answer);
  if (!jw::RequestAAccepted(answer, ascii)) {
    Services().LogAnswer(std::string(jw::kRequestAError), false, ColourRed);
    return;
  }
  const std::vector<std::string> frames = jw::CommandFrames(jw::JewelCommand(jw::GetUid, fields_->Texts()), ascii);
  // Every frame except the last must be acknowledged, and the last must carry the RID answer. With
  // a single frame, only RidAnswered is checked.
  for (size_t i = 0; i < frames.size(); ++i) {
    answer.clear();
    ExecuteCommand(frames[i], "transfer data", Services().Device(), answer);
    const bool last = i + 1 == frames.size();
    if (!(last ? jw::RidAnswered(answer, ascii) : jw::FrameAcknowledged(answer, ascii))) {
      Services().LogAnswer(std::string(jw::kRidError), false, ColourRed);
      return;
    }
  }
  // answer still holds the reply to the last frame at this point.
  fields_->SetText(jw::Uid, jw::UidFromRid(answer, ascii));
}

void CViewJewelTag::Run(jw::Command command) {
  if (Services().Device() == nullptr) return;
  const bool ascii = Services().AsciiMode();
  WaitCursor wait;
  const std::vector<std::string> frames = jw::CommandFrames(jw::JewelCommand(command, fields_->Texts()), ascii);
  {
    // The guard ends with this scope, so the last frame is sent after the guard has been released.
    ReadModeGuard normal(Services().Port());
    // i + 1 < size stops before the last frame, so a single frame skips this loop.
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      std::string answer;
      ExecuteCommand(frames[i], "transfer data", Services().Device(), answer);
      if (!jw::FrameAcknowledged(answer, ascii)) {
        Services().LogAnswer(std::string(jw::CommandError(command)), false, ColourRed);
        return;
      }
    }
  }
  // The card's answer to the last frame is the terminal's to show.
  SendCommand(Services().Device(), frames.back(), "transfer data");
}
