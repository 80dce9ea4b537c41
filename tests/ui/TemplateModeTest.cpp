// The language template mode: what the template holds, in which order, and
// that the tool bar ignores clicks without "/saveform".
#include "UiTestKit.h"

#include "app/Messages.h"
#include "ui/AboutBox.h"
#include "ui/FormMain.h"
#include "ui/ProgressWindow.h"
#include "ui/TemplateMode.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace pw::test {

// Visible top-level windows other than `main`.
inline QWidgetList OtherWindows(const QWidget* main)
{
    QWidgetList windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != main && widget->isVisible())
            windows << widget;
    }
    return windows;
}

// A point on the tool bar that no button covers.
inline QPoint BareSpotOf(QToolBar* bar)
{
    return QPoint(bar->width() - 4, bar->height() / 2);
}

class TemplateModeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QStringList TemplateLines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("languages/template.lng")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }

private slots:
    void templateHoldsFormTextsThenMessagesAndIsStable()
    {
        WriteFile(m_dir.filePath(QStringLiteral("languages/language.ini")), "[Language]\r\nCurrent=template.lng\r\n");
        TFrmMain window({QStringLiteral("pagewright"), QStringLiteral("/SaveForm")});
        window.show();
        QStringList first;
        for (int run = 0; run < 2; ++run) {
            QString said;
            OnNextModal([&](QWidget* modal) {
                said = qobject_cast<QMessageBox*>(modal)->text();
                qobject_cast<QMessageBox*>(modal)->accept();
            });
            SaveLanguageTemplate(window, m_dir.filePath(QStringLiteral("languages/language.ini")));
            QCOMPARE(said, QStringLiteral("搞定"));
            const QStringList lines = TemplateLines();
            if (run == 0)
                first = lines;
            else
                QCOMPARE(lines, first);
        }

        // The forms in their order: main window, pages, about box, progress window.
        const auto at = [&](const char* text) {
            const QString name = QString::fromUtf8(text);
            return int(first.indexOf(name + u'=' + name));
        };
        const int order[] = {at("E&xit"), at("Source Folder"), at("Table Of Contents"), at("Enable Print"),
                             at("Product Name")};
        for (int i = 0; i < int(std::size(order)); ++i)
            QVERIFY2(order[i] > (i ? order[i - 1] : -1), qPrintable(QString::number(i)));
        // The built-in messages close the file in table order.
        QStringList messages;
        for (const QString& entry : DefaultMessages()) {
            const QString text = entry.mid(entry.indexOf(u'=') + 1);
            messages << text + u'=' + text;
        }
        // The progress window's button is the last form text.
        const int tail = int(first.indexOf(QStringLiteral("Cancel=Cancel"))) + 1;
        QVERIFY(tail > order[4]);
        int previous = -1;
        for (int i = tail; i < first.size(); ++i) {
            const int index = int(messages.indexOf(first[i]));
            QVERIFY2(index > previous, qPrintable(first[i]));
            previous = index;
        }
        QCOMPARE(first.last(), messages.last());
        QVERIFY(first.mid(tail).contains(QStringLiteral("Initializing...=Initializing...")));
        for (const QString& message : messages)
            QVERIFY2(first.contains(message), qPrintable(message));

        // The about box and the progress window stay open.
        QWidgetList open = OtherWindows(&window);
        const auto count = [&](auto* type) {
            return std::count_if(open.begin(), open.end(), [](QWidget* w) { return qobject_cast<decltype(type)>(w); });
        };
        QCOMPARE(count(static_cast<TAboutBox*>(nullptr)), 2);
        QCOMPARE(count(static_cast<TfrmBar*>(nullptr)), 2);
        for (QWidget* other : open)
            other->close();
    }

    void toolBarClickWithoutTheSwitchDoesNothing()
    {
        TFrmMain window({QStringLiteral("pagewright")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = window.findChild<QToolBar*>(QStringLiteral("suiToolBar1"));
        QVERIFY(!bar->childAt(BareSpotOf(bar)));
        QTest::mouseClick(bar, Qt::LeftButton, {}, BareSpotOf(bar));
        // Whatever the click queued has run once the queue is drained.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(OtherWindows(&window).isEmpty());
    }
};

PW_UI_TEST(TemplateModeTest)

}  // namespace pw::test

#include "TemplateModeTest.moc"
