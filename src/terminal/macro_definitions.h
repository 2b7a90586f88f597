#pragma once
// The modal "Macro definitions" editor. It works on a copy of the terminal's macro table; the
// rules are MacroEditorModel's.
#include <QDialog>
#include <functional>

#include "terminal/macro_editor.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CMacroDefinitions : public QDialog {
  Q_OBJECT
 public:
  CMacroDefinitions(const MacroTable& table, QWidget* parent = nullptr);

  const MacroTable& Table() const { return model_.Table(); }
  const MacroEditorModel& Model() const { return model_; }

  // Shows a refusal ("Error", error icon). Tests replace it to read the text.
  static std::function<void(QWidget* parent, const QString& text)> showError;

 private:
  void BuildControls();
  // Shows the model: lists, selections, edits (when asked), buttons.
  void ShowModel(bool fillNameEdit, bool fillCommandEdit);
  void Done(std::optional<std::string_view> refusal, QLineEdit* focus, bool fillName, bool fillCommand);
  void OnMacroSelected();
  void OnLineSelected();

  MacroEditorModel model_;
  bool updating_ = false;
  QLineEdit* name_ = nullptr;
  QLineEdit* command_ = nullptr;
  QListWidget* macros_ = nullptr;
  QListWidget* lines_ = nullptr;
  QPushButton* addMacro_ = nullptr;
  QPushButton* modifyMacro_ = nullptr;
  QPushButton* deleteMacro_ = nullptr;
  QPushButton* addCommand_ = nullptr;
  QPushButton* modifyCommand_ = nullptr;
  QPushButton* deleteCommand_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
};
