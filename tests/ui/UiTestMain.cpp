// Runs every registered window test class in one offscreen application.
#include "UiTestKit.h"

#include <QTest>

int main(int argc, char** argv)
{
    pw::test::TestApplication app(argc, argv);
    // "ui_tests CLASS [QtTest arguments]" runs one class only.
    QString only;
    if (argc > 1 && argv[1][0] != '-' && QByteArray(argv[1]).endsWith("Test")) {
        only = QString::fromLatin1(argv[1]);
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    int failed = 0;
    int ran = 0;
    for (const pw::test::TestFactory& make : pw::test::Registry()) {
        std::unique_ptr<QObject> test = make();
        if (only.isEmpty() || QString::fromLatin1(test->metaObject()->className()).endsWith(only)) {
            failed += QTest::qExec(test.get(), argc, argv);
            ++ran;
        }
    }
    // A class name that matches none must not pass as a run without faults.
    if (ran == 0) {
        qWarning("no window test class %s", qPrintable(only));
        return 1;
    }
    return failed ? 1 : 0;
}
