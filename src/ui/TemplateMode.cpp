// The language template mode.
#include "ui/TemplateMode.h"

#include "app/AppConstants.h"
#include "app/MultiLang.h"
#include "ui/AboutBox.h"
#include "ui/AboutPage.h"
#include "ui/FormMain.h"
#include "ui/FormTexts.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/ProgressWindow.h"
#include "ui/ViewerMenuPage.h"
#include "ui/ViewerPage.h"

#include <QEvent>
#include <QMessageBox>
#include <QMouseEvent>

namespace pw {

namespace {

// Being a child of the bar, the filter is freed with it, and parent() doubles as the record of
// which widget to listen to. The callback runs inside the event delivery, before the bar itself
// sees the release.
class BareClickFilter final : public QObject {
public:
    BareClickFilter(QWidget* bar, std::function<void()> click) : QObject(bar), m_click(std::move(click)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is tested before the cast, since only a mouse event may be read as QMouseEvent.
        if (watched == parent() && event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_click();
        // False passes the event on, so the bar still handles its clicks as usual.
        return false;
    }

private:
    std::function<void()> m_click;
};

// A window of the template, shown and left open; it frees itself when closed.
template <typename Window>
Window* ShowOpen(Window* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set before show(); on a visible window it would take no effect.
    window->setModal(false);
    window->show();
    return window;
}

}  // namespace

bool TemplateSwitchOn(const QStringList& arguments)
{
    // value(1) gives an empty string when only the program name is present, so the answer is then
    // false. "/SaveForm" matches as well.
    return arguments.value(1).toLower() == QLatin1StringView("/saveform");
}

void OnBareClick(QWidget* bar, std::function<void()> click)
{
    bar->installEventFilter(new BareClickFilter(bar, std::move(click)));
}

void SaveLanguageTemplate(TFrmMain& main, const QString& indexFilePath)
{
    TMultiLang lang(indexFilePath, DefaultMessages());
    // The list serves both the call for the main window and the loop below, so a page added here
    // reaches both.
    const QList<const QWidget*> pages = {main.SourcePage(), main.AboutPage(), main.NavBar(), main.ViewerPage(),
                                         main.ViewerMenuPage()};
    // One write, so that the built-in messages follow every form's texts.
    QList<KeyValue> texts = FormTexts(&main, pages);
    for (const QWidget* page : pages)
        texts += FormTexts(page);
    texts += FormTexts(ShowOpen(new TAboutBox(main.Messages(), true, &main)));
    texts += FormTexts(ShowOpen(new TfrmBar(&main)));
    lang.SaveTexts(texts);
    // An Error from SaveTexts skips this message, though the two windows opened above are on
    // screen by then.
    QMessageBox::information(&main, AppInfo().ProductName, QStringLiteral("搞定"));
}

}  // namespace pw
