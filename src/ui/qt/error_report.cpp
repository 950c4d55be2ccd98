/*
 * Modal boxes for messages and questions, and a guard that turns an exception leaving an action
 * into an error box, shown through whichever shower the caller passes in.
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

QString ErrorReportText(const std::string& error) {
  QString text = QString::fromStdString(error);
  // "Disk full" becomes "Disk full.", an empty text becomes "." and a text already ending in a
  // full stop stays as it is.
  if (!text.endsWith(u'.')) text += u'.';
  return text;
}

void ReportError(const std::string& error, const MessageBoxShower& show) {
  show(QLatin1String(kApplicationTitle), ErrorReportText(error), QMessageBox::Critical);
}

void RunReportingErrors(const std::function<void()>& action, const MessageBoxShower& show) {
  try {
    action();
  } catch (const std::exception& error) {
    ReportError(error.what(), show);
  }
}

}  // namespace skellivar::qt
