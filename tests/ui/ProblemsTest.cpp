// "Check" and the Problems list driven as the author drives them: the list
// fills, a click on a row shows its page in the file tree, and the check
// before a compile only offers the list.
#include "UiTestKit.h"

#include "compile/SourceTree.h"
#include "tree/TreeModel.h"
#include "ui/CheckCommand.h"
#include "ui/FormMain.h"
#include "ui/FrmSource.h"
#include "ui/ProblemsDock.h"
#include "ui/SourceTreeItemModel.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace pw::test {

class ProblemsTest : public MainWindowFixture {
    Q_OBJECT

    QTreeWidgetItem* RowOf(const QString& page, const QString& level) const
    {
        QTreeWidget* list = Control<QTreeWidget>("lstProblems");
        // A finding stands in its cause's group when the cause has several.
        for (QTreeWidgetItem* item : list->findItems(page, Qt::MatchExactly | Qt::MatchRecursive, 1))
            if (item->text(0) == level || (item->parent() && item->parent()->text(0) == level))
                return item;
        return nullptr;
    }

private slots:
    void init()
    {
        const QString site = m_dir.path() + QStringLiteral("/site/");
        MakeSite(site);
        WriteFile(site + QStringLiteral("index.html"),
                  "<title>Home</title><a href='contents.htm'>c</a><img src='gone.png'>");
        m_window = std::make_unique<TFrmMain>(QStringList{QStringLiteral("pagewright")});
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->SourcePage()->LoadSourceFolder(site);
    }
    void cleanup() { m_window.reset(); }

    void aClickOnAProblemShowsItsPageInTheFileTree()
    {
        QVERIFY(!Control<TProblemsDock>("dockProblems")->isVisible());
        m_window->PageHost()->setCurrentIndex(2);
        QTest::mouseClick(Control("btnCheck"), Qt::LeftButton);
        QTRY_VERIFY(Control<TProblemsDock>("dockProblems")->isVisible());
        QVERIFY(RowOf(QStringLiteral("index.html"), QStringLiteral("warning")));
        QTreeWidgetItem* row = RowOf(QStringLiteral("chapters/two.html"), QStringLiteral("warning"));
        QVERIFY(row);
        QTreeWidget* list = Control<QTreeWidget>("lstProblems");
        list->scrollToItem(row);
        ClickCell(list, list->indexFromItem(row, 3));

        QCOMPARE(m_window->PageHost()->currentWidget()->objectName(), QStringLiteral("tbBasic"));
        const auto* tree = Control<QTreeView>("tvlSource");
        const TreeNode* node = SourceTreeItemModel::NodeOf(tree->currentIndex());
        QVERIFY(node);
        QVERIFY(node->Cell(SourceColumn::RealPath).Text().endsWith(QStringLiteral("/chapters/two.html")));
        // The list keeps the focus: the arrow keys walk on through it. (The
        // window's focus widget, whether or not the window is active: a
        // loaded machine may activate it late.)
        QCOMPARE(list->window()->focusWidget(), list);
        QTreeWidgetItem* before = list->currentItem();
        QTest::keyClick(list, Qt::Key_Up);
        QVERIFY(list->currentItem() != before);
        QCOMPARE(list->window()->focusWidget(), list);
    }

    // 1,451 links to one missing page are one row, its findings below it;
    // the filter shows errors only; a new project empties the list.
    void findingsOfOneCauseAreOneRowAndTheListFilters()
    {
        const QString site = m_dir.path() + QStringLiteral("/site/");
        QByteArray page = "<title>Home</title>";
        for (int i = 0; i < 1451; ++i)
            page += "<a href='whatsnew/changelog.html'>log</a>\n";
        WriteFile(site + QStringLiteral("index.html"), page);
        WriteFile(site + QString(100, u'd') + u'/' + QString(100, u'e') + u'/' + QString(60, u'f')
                      + QStringLiteral(".png"),
                  "png");
        m_window->SourcePage()->LoadSourceFolder(site);
        QTest::mouseClick(Control("btnCheck"), Qt::LeftButton);
        QTRY_VERIFY(Control<TProblemsDock>("dockProblems")->isVisible());
        QTreeWidget* list = Control<QTreeWidget>("lstProblems");
        QTreeWidgetItem* group = RowOf(QStringLiteral("whatsnew/changelog.html"), QStringLiteral("warning"));
        QVERIFY(group);
        QCOMPARE(group->childCount(), 1451);
        QVERIFY2(group->text(3).startsWith(QStringLiteral("linked from 1,451 places")), qPrintable(group->text(3)));
        QVERIFY(!group->isExpanded());
        QVERIFY(list->height() >= list->fontMetrics().height() * 8);

        auto* level = Control<QComboBox>("cboProblemLevel");
        level->setCurrentIndex(2);
        int shown = 0;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (!list->topLevelItem(row)->isHidden()) {
                QCOMPARE(list->topLevelItem(row)->text(0), QStringLiteral("error"));
                ++shown;
            }
        QCOMPARE(shown, 1);  // the long path

        list->sortByColumn(2, Qt::DescendingOrder);
        QCOMPARE(list->topLevelItem(0), group);

        m_window->ResetProject();  // as New and Open do
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    void theCheckBeforeACompileOffersTheListWithoutShowingIt()
    {
        m_window->CheckCommand().RunBeforeCompile();
        auto* offer = Control<QPushButton>("btnShowProblems");
        QTRY_VERIFY(offer->isVisible());
        QVERIFY(!Control<TProblemsDock>("dockProblems")->isVisible());
        QTest::mouseClick(offer, Qt::LeftButton);
        QVERIFY(Control<TProblemsDock>("dockProblems")->isVisible());
        QVERIFY(!offer->isVisible());
    }
};

PW_UI_TEST(ProblemsTest)

}  // namespace pw::test

#include "ProblemsTest.moc"
