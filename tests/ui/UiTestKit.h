// Shared pieces of the window tests: the test registry, a sample source
// folder, answering modal dialogs, clicking item views.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QtGlobal>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QApplication;
class QFileDialog;
class QWidget;

namespace pw {
class TFrmMain;
}

namespace pw::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& Registry();

#define PW_UI_TEST(Class)                                                                                              \
    static const bool registered##Class =                                                                              \
        (pw::test::Registry().push_back([] { return std::unique_ptr<QObject>(new Class); }), true);

// The application of a window test program: offscreen unless a platform is
// named, the Fusion style, and per-user settings in a folder of its own.
class TestApplication {
public:
    TestApplication(int& argc, char** argv);
    ~TestApplication();

private:
    QTemporaryDir m_config;
    std::unique_ptr<QApplication> m_app;
};

// The child of `root` named `name`; ends the test program when there is none.
template <typename T = QWidget>
T* FindControl(const QObject* root, const QString& name)
{
    T* control = root->findChild<T*>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

// Writes `bytes` to the file, making its folders.
void WriteFile(const QString& path, const QByteArray& bytes);

// A source folder under `root` (which ends in "/"): pages, a text file,
// pictures in a folder, a nested folder, an empty folder.
void MakeSite(const QString& root);

// Calls `answer` with the next modal dialog once it is open.
void OnNextModal(std::function<void(QWidget*)> answer);
// Chooses the file or folder in the open file dialog and confirms.
void SelectInFileDialog(QFileDialog* dialog, const QString& path);
// Chooses `path` in the next file dialog, or cancels it when empty.
void ChooseInNextFileDialog(const QString& path);

// A mouse click on the check box of the view's cell.
void ClickCheckBox(QAbstractItemView* view, const QModelIndex& index);
// A mouse click in the middle of the view's cell.
void ClickCell(QAbstractItemView* view, const QModelIndex& index);

// A 32x32, 256-colour icon file: exactly 2238 bytes, plus `extra` bytes.
QByteArray IconFileBytes(int extra = 0);

// The ground of a test of the main window: a temporary folder, the window,
// and its controls by object name.
class MainWindowFixture : public QObject {
protected:
    template <typename T = QWidget>
    T* Control(const char* name) const
    {
        return FindControl<T>(m_window.get(), QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TFrmMain> m_window;
};

}  // namespace pw::test
