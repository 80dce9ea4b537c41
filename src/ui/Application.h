// TApplication: the application object of the authoring program with its
// general error handler.
#pragma once

#include <QApplication>

namespace pw {

// Every failure an event handler lets through (an Error or any standard
// exception) is shown in a message box with its text; the program goes on.
class TApplication final : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    // Shows the failure's text over the active window.
    static void ShowError(const QString& message);
    // Whether every path fits the records whole; shows the refusal of the
    // first one that does not.
    static bool PathsFit(const QStringList& paths);
};

}  // namespace pw
