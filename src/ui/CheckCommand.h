// TCheckCommand: "Check": the book checker run from the window, its findings
// shown in the Problems list; also run before each compile, which it never
// holds up.
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;

namespace pw {

class TfrmSource;
class TProblemsDock;

// Owns the action "Check1" (tool button "btnCheck"), the dock (see
// TProblemsDock, docked at the bottom, hidden until there is something to
// show) and the status bar's offer "btnShowProblems". GUI thread only.
class TCheckCommand final : public QObject {
    Q_OBJECT
public:
    // `showSourcePage` brings the page holding `source` to the front.
    // `author` gives the About page's author.
    TCheckCommand(QMainWindow& window, TfrmSource& source, std::function<void()> showSourcePage,
                  std::function<QString()> author);

    // Puts the action into `menu` and `bar`, each right after `after`.
    void Install(QMenu& menu, QToolBar& bar, QAction* after);

    // The check with a progress dialog; the Problems list shows its findings.
    void Run();
    // The check before a compile: on warnings or errors the list is filled
    // and the status bar offers to show it; nothing waits for the author.
    void RunBeforeCompile();
    // Empties the list and withdraws the offer, as for a new project.
    void Clear();

    TProblemsDock* Dock() const { return m_dock; }
    QAction* Action() const { return m_action; }

private:
    // Answers whether the check ran to its end; its warnings and errors
    // are counted in m_problems.
    bool Check();
    void ShowPage(const QString& page);

    QMainWindow& m_window;
    TfrmSource& m_source;
    std::function<void()> m_showSourcePage;
    std::function<QString()> m_author;
    QAction* m_action = nullptr;
    TProblemsDock* m_dock = nullptr;
    QPushButton* m_offer = nullptr;
    int m_problems = 0;
};

}  // namespace pw
