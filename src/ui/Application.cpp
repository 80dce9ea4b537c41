// The general error handler.
#include "ui/Application.h"

#include "app/AppConstants.h"
#include "container/ShortTextField.h"

#include <QMessageBox>
#include <exception>

namespace pw {

// Turns standard exceptions into message boxes: notify catches what escapes the delivery of an
// event, and PathsFit what a path check throws. Both read the exception's text as UTF-8, pass it
// to ShowError and answer false.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        ShowError(QString::fromUtf8(failure.what()));
    }
    return false;
}

void TApplication::ShowError(const QString& message)
{
    QMessageBox::critical(activeWindow(), AppInfo().ProductName, message);
}

bool TApplication::PathsFit(const QStringList& paths)
{
    try {
        // The first path that throws ends the loop, so at most one message appears; an empty list
        // passes.
        for (const QString& path : paths)
            CheckRecordablePath(path);
    } catch (const std::exception& failure) {
        ShowError(QString::fromUtf8(failure.what()));
        return false;
    }
    return true;
}

}  // namespace pw
