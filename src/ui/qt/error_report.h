// Warnings and error reports. Qt lets no exception pass through its event loop, so every handler
// that calls the core runs through RunReportingErrors: an error then ends that handler only, is
// shown under the application title, and the program goes on.
#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace skellivar::qt {

// Shows a modal message box with one OK button and no owner window. Tests replace it.
using MessageBoxShower =
    std::function<void(const QString& caption, const QString& text, QMessageBox::Icon icon)>;

void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

// Shows a modal warning with Yes and No and no owner window: true for Yes. No is the default
// button, and Escape or closing the box answers No. Tests replace it.
using QuestionAsker = std::function<bool(const QString& caption, const QString& text)>;

bool AskYesNo(const QString& caption, const QString& text);

// The error's text, ending with a full stop.
QString ErrorReportText(const std::string& error);

// Shows `error` under the application title.
void ReportError(const std::string& error, const MessageBoxShower& show);

void RunReportingErrors(const std::function<void()>& action, const MessageBoxShower& show);

}  // namespace skellivar::qt
