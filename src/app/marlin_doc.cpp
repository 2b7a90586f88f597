#include "app/marlin_doc.h"

#include <QFileDialog>
#include <QFileInfo>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"

bool CMarlinDoc::OpenDocumentFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) {
    if (CMarlinApp* app = TheApp()) app->Error(QStringLiteral("Cannot open the file %1.").arg(path));
    return false;
  }
  path_.clear();  // a new document first
  // A file whose settings were not loaded (no reader open) does not become the document's file:
  // Save would otherwise replace it with settings that never came from it.
  if (view_ != nullptr && view_->LoadSettings(info.absoluteFilePath())) path_ = info.absoluteFilePath();
  return true;
}

bool CMarlinDoc::DoFileSave() {
  if (path_.isEmpty()) return DoSaveAs();
  return SaveDocument(path_);
}

bool CMarlinDoc::DoSaveAs() {
  QWidget* parent = TheApp() != nullptr ? TheApp()->mainFrame : nullptr;
  QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), path_, FileFilter());
  if (chosen.isEmpty()) return false;
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".cfg");
  return SaveDocument(chosen);
}

bool CMarlinDoc::SaveDocument(const QString& path) {
  if (view_ == nullptr || !view_->SaveSettings(path)) return false;
  path_ = QFileInfo(path).absoluteFilePath();
  return true;
}
