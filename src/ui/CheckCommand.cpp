// The window's side of the book checker.
#include "ui/CheckCommand.h"

#include "compile/BookCheck.h"
#include "compile/SourceTree.h"
#include "project/TocEditing.h"
#include "tree/TreeModel.h"
#include "ui/FrmSource.h"
#include "ui/PageLook.h"
#include "ui/PageRun.h"
#include "ui/ProblemsDock.h"
#include "ui/SourceTreeItemModel.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

namespace pw {

// Runs CheckBook over the source page's tree and keeps the dock and the status bar button in step
// with the outcome. Run and RunBeforeCompile share Check, which fills the dock and m_problems; the
// first then opens the dock, the second at most shows the button. A page chosen in the dock comes
// back through ShowPage, which selects it in the source tree. The action is in no menu or bar
// until Install is called.
TCheckCommand::TCheckCommand(QMainWindow& window, TfrmSource& source, std::function<void()> showSourcePage,
                             std::function<QString()> author)
    : QObject(&window), m_window(window), m_source(source), m_showSourcePage(std::move(showSourcePage)),
      m_author(std::move(author))
{
    m_action = new QAction(OurIcon(QStringLiteral("check")), QStringLiteral("C&heck"), &window);
    m_action->setObjectName(QStringLiteral("Check1"));
    m_action->setIconText(QStringLiteral("Check"));
    m_action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
    connect(m_action, &QAction::triggered, this, &TCheckCommand::Run);

    m_dock = new TProblemsDock(&window);
    window.addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    m_dock->hide();
    connect(m_dock, &TProblemsDock::PageChosen, this, &TCheckCommand::ShowPage);

    m_offer = new QPushButton(&window);
    m_offer->setObjectName(QStringLiteral("btnShowProblems"));
    m_offer->setFlat(true);
    m_offer->hide();
    window.statusBar()->addPermanentWidget(m_offer);
    connect(m_offer, &QPushButton::clicked, this, [this] {
        m_offer->hide();
        m_dock->show();
        m_dock->raise();
    });
}

void TCheckCommand::Install(QMenu& menu, QToolBar& bar, QAction* after)
{
    const QList<QAction*> menuActions = menu.actions();
    const qsizetype inMenu = menuActions.indexOf(after);
    // If `after` is last, value() answers null and insertAction appends: index 2 of 3 asks for
    // entry 3, which does not exist. If it is not found, the index is -1 and the action goes to
    // the front.
    menu.insertAction(menuActions.value(inMenu + 1), m_action);
    const QList<QAction*> barActions = bar.actions();
    const qsizetype onBar = barActions.indexOf(after);
    bar.insertAction(barActions.value(onBar + 1), m_action);
    // The bar creates the button when the action is inserted, so it can be named only now.
    if (QWidget* button = bar.widgetForAction(m_action)) {
        button->setObjectName(QStringLiteral("btnCheck"));
        button->setMinimumWidth(96);
    }
}

bool TCheckCommand::Check()
{
    const TSourceInfo info = m_source.GetSourceInfo();
    // Without a source folder nothing is checked, and the earlier report, count and offer stay as
    // they were.
    if (info.SourceFolder().isEmpty())
        return false;
    const CheckInput input{&m_source.SourceTree(),
                           info.SourceFolder(),
                           info.StartFile(),
                           info.EnableToc() ? &m_source.TocTree() : nullptr,
                           nullptr,
                           m_author()};
    CheckReport report;
    const bool done = RunOverPages(&m_window, QStringLiteral("dlgCheck"), QStringLiteral("Check"),
                                   AutoTocPageCount(m_source.SourceTree()), [&](const PageTick& tick) {
                                       // This callback's answer is constantly true, so it never
                                       // asks CheckBook to stop; whether the run was completed is
                                       // told by RunOverPages.
                                       report = CheckBook(input, [&](int, int) {
                                           tick();
                                           return true;
                                       });
                                   });
    // The offer belongs to the previous check, so it goes even when this one did not complete. The
    // dock and m_problems then keep their earlier contents.
    m_offer->hide();
    if (!done)
        return false;
    m_dock->ShowReport(report);
    // Findings of other severities are listed but not counted: 2 warnings and 1 error give 3.
    m_problems = report.Count(Severity::Warning) + report.Count(Severity::Error);
    return true;
}

void TCheckCommand::Clear()
{
    m_dock->Clear();
    m_offer->hide();
    m_problems = 0;
}

void TCheckCommand::Run()
{
    // The answer is ignored on purpose of display: the dock opens even when no check was
    // completed.
    Check();
    m_dock->show();
    m_dock->raise();
}

void TCheckCommand::RunBeforeCompile()
{
    // Check's answer is tested first, since m_problems may still hold the count of an earlier
    // check.
    if (!Check() || m_problems == 0)
        return;
    m_offer->setText(QStringLiteral("The check found %1 problems: show them").arg(m_problems));
    // With the dock already open the list is in view, so there is nothing to offer.
    m_offer->setVisible(!m_dock->isVisible());
}

void TCheckCommand::ShowPage(const QString& page)
{
    // Both sides are cleaned before comparing, so "a/../b.html" under "C:/book" matches a node at
    // "C:/book/b.html".
    const QString path = QDir::cleanPath(m_source.GetSourceInfo().SourceFolder() + u'/' + page);
    const TreeNode* node = m_source.SourceTree().FindNode(
        [&](const TreeNode& n) { return QDir::cleanPath(n.Cell(SourceColumn::RealPath).Text()) == path; });
    // The view is found by its object name, so renaming it would make this method do nothing. The
    // same happens when the page is not in the tree.
    auto* view = m_source.findChild<QTreeView*>(QStringLiteral("tvlSource"));
    if (!node || !view)
        return;
    m_showSourcePage();
    const QModelIndex index = m_source.SourceItems().IndexOf(node);
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

}  // namespace pw
