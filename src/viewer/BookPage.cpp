// Navigation policy and the copy lock of the viewer's page.
#include "viewer/BookPage.h"

#include "viewer/BookUrl.h"

#include <QDesktopServices>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace pw::viewer {

namespace {

// Runs before the page's own scripts: no selection can start and no copy
// reaches the clipboard, also through script or the keyboard.
const char NoCopyScript[] = R"JS(
(function () {
  const block = (event) => event.preventDefault();
  for (const type of ["selectstart", "copy", "cut", "dragstart"])
    document.addEventListener(type, block, true);
  const style = () => {
    const sheet = document.createElement("style");
    sheet.textContent = "*, *::before, *::after { -webkit-user-select: none !important; user-select: none !important; }";
    (document.head || document.documentElement).appendChild(sheet);
  };
  if (document.readyState === "loading")
    document.addEventListener("DOMContentLoaded", style);
  else
    style();
})();
)JS";

}  // namespace

void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QString scheme = info.requestUrl().scheme();
    const bool allowed = scheme == QLatin1String(BookScheme) || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
    info.block(!allowed);
}

BookPage::BookPage(QWebEngineProfile* profile, bool allowCopy, QObject* parent) : QWebEnginePage(profile, parent)
{
    if (allowCopy)
        return;
    QWebEngineScript script;
    script.setName(QStringLiteral("pagewright-no-copy"));
    script.setSourceCode(QString::fromLatin1(NoCopyScript));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    scripts().insert(script);
}

bool BookPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (IsOutsideAddress(url)) {
        if (type == NavigationTypeLinkClicked)
            QDesktopServices::openUrl(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* BookPage::createWindow(WebWindowType)
{
    return this;
}

}  // namespace pw::viewer
