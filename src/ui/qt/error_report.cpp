/*
 * Shows modal message boxes and turns an exception that ends an action into one of them.
 */
#include "ui/qt/error_report.h"

#include "app/brand.h"

namespace skellivar::qt {

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.exec();
}

bool AskYesNo(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString ErrorReportText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  // "Disk full" becomes "Disk full."; an empty message becomes a lone full stop.
  if (!text.endsWith(u'.')) text += u'.';
  return text;
}

// Catches only what derives from std::exception; anything else passes through to the caller, as
// does whatever `show` throws.
void RunReportingErrors(const std::function<void()>& action, const MessageBoxShower& show) {
  try {
    action();
  } catch (const std::exception& error) {
    show(QLatin1String(kApplicationTitle), ErrorReportText(error), QMessageBox::Critical);
  }
}

}  // namespace skellivar::qt
