// Navigation policy, the page's own scripts, dialogs and the watch on an
// unresponsive page.
#include "viewer/BookPage.h"

#include "viewer/BookSchemeHandler.h"
#include "viewer/BookUrl.h"
#include "viewer/ViewerBook.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <csignal>
#include <unistd.h>

// The viewer's resources are in a static library, so they are brought in by
// hand (from the global namespace, as Qt asks).
static void InitViewerResources()
{
    Q_INIT_RESOURCE(viewer);
}

namespace pw::viewer {

namespace {

constexpr int WatchMilliseconds = 1000;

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

// Runs in the page's world before its own scripts. Peer connections would
// reach the network past the request blocker, so they do not exist. The
// engine's fetch() refuses custom schemes while XHR serves them, so fetch()
// of book files goes through XHR. A file the book does not hold answers 404.
const char PageScript[] = R"JS(
(function () {
  const strip = (global) => {
    for (const name of ["RTCPeerConnection", "webkitRTCPeerConnection", "RTCDataChannel", "RTCIceCandidate",
                        "RTCSessionDescription", "RTCRtpSender", "RTCRtpReceiver", "RTCRtpTransceiver",
                        "RTCIceTransport", "RTCDtlsTransport", "RTCSctpTransport"])
      delete global[name];
  };
  strip(window);
  // A new frame's first, empty document gets no scripts of ours.
  for (const type of [HTMLIFrameElement, HTMLFrameElement, HTMLObjectElement]) {
    for (const name of ["contentWindow", "contentDocument"]) {
      const read = Object.getOwnPropertyDescriptor(type.prototype, name).get;
      Object.defineProperty(type.prototype, name, {get() {
        const value = read.call(this);
        try { strip(name === "contentWindow" ? value : value.defaultView); } catch (e) {}
        return value;
      }});
    }
  }

  const missing = (xhr) => (xhr.getResponseHeader("Content-Type") || "").includes("%1");
  const proto = XMLHttpRequest.prototype;
  const status = Object.getOwnPropertyDescriptor(proto, "status").get;
  const statusText = Object.getOwnPropertyDescriptor(proto, "statusText").get;
  Object.defineProperty(proto, "status", {
    get() { const code = status.call(this); return code === 200 && missing(this) ? 404 : code; } });
  Object.defineProperty(proto, "statusText", {
    get() { return status.call(this) === 200 && missing(this) ? "Not Found" : statusText.call(this); } });

  const nativeFetch = window.fetch;
  const headersOf = (xhr) => {
    const headers = new Headers();
    for (const line of xhr.getAllResponseHeaders().trim().split(/[\r\n]+/)) {
      const colon = line.indexOf(":");
      if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    }
    return headers;
  };
  window.fetch = function (input, init) {
    let request;
    try { request = new Request(input, init); } catch (error) { return Promise.reject(error); }
    if (new URL(request.url).protocol !== "%2:")
      return nativeFetch.call(this, input, init);
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open(request.method, request.url);
      xhr.responseType = "arraybuffer";
      const signal = request.signal;
      if (signal) {
        if (signal.aborted) return reject(new DOMException("The request was aborted.", "AbortError"));
        signal.addEventListener("abort", () => xhr.abort());
      }
      xhr.onload = () => {
        const bodyless = request.method === "HEAD" || xhr.status === 204 || xhr.status === 304;
        const response = new Response(bodyless ? null : xhr.response,
                                      {status: xhr.status, statusText: xhr.statusText, headers: headersOf(xhr)});
        Object.defineProperty(response, "url", {value: xhr.responseURL || request.url});
        resolve(response);
      };
      xhr.onerror = () => reject(new TypeError("Failed to fetch"));
      xhr.onabort = () => reject(new DOMException("The request was aborted.", "AbortError"));
      xhr.send();
    });
  };
})();
)JS";

// Runs in our own world, where the page cannot see it or its token. A real
// click on a link that leaves the book is reported instead of followed (a
// script's click is not trusted, so it is not reported), and a heartbeat
// shows that the page's thread is free.
const char ReaderScript[] = R"JS(
(function () {
  const token = "%1";
  const staying = ["%2:", "javascript:", "data:", "blob:", "about:"];
  window.addEventListener("click", (event) => {
    if (!event.isTrusted || event.button !== 0)
      return;
    for (const node of event.composedPath()) {
      if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.href) {
        if (!staying.includes(node.protocol)) {
          event.preventDefault();
          console.info(token + "open " + node.href);
        }
        return;
      }
    }
  }, true);
  setInterval(() => console.debug(token + "alive"), %3);
})();
)JS";

// Puts the style sheet %1 (a string literal) into the page as soon as it has
// a root element.
const char ColourScript[] = R"JS(
(function (css) {
  const add = () => {
    let sheet = document.getElementById("pagewright-colours");
    if (!sheet) {
      sheet = document.createElement("style");
      sheet.id = "pagewright-colours";
      document.documentElement.appendChild(sheet);
    }
    sheet.textContent = css;
  };
  if (document.documentElement)
    add();
  else
    new MutationObserver((changes, observer) => {
      if (document.documentElement) { observer.disconnect(); add(); }
    }).observe(document, {childList: true});
})(%1);
)JS";

// Dark turns the page's colours round and turns its pictures back; Sepia
// lays a warm paper tone over the page by multiplying.
QString ColourSheet(PageColours colours)
{
    switch (colours) {
    case PageColours::Dark:
        return QStringLiteral(
            "@media screen { html { filter: invert(1) hue-rotate(180deg) !important; background: #fff !important; }"
            " img, video, canvas, embed, object, svg image { filter: invert(1) hue-rotate(180deg) !important; } }");
    case PageColours::Sepia:
        return QStringLiteral(
            "@media screen { html { background: #fff !important; }"
            " html::after { content: \"\"; position: fixed; inset: 0; background: #f4e4c4; mix-blend-mode: multiply;"
            " pointer-events: none; z-index: 2147483647; } }");
    case PageColours::Original:
        break;
    }
    return {};
}

bool IsPageMadeData(const QString& scheme)
{
    return scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

// A window a page opens: its first address is opened in the page that asked
// for it, so that page's history goes on; the window itself never shows.
class WindowCatcher final : public QWebEnginePage {
public:
    WindowCatcher(QWebEngineProfile* profile, QWebEnginePage* opener)
        : QWebEnginePage(profile, opener), m_opener(opener)
    {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && url.scheme() == QLatin1String(BookScheme))
            m_opener->setUrl(url);
        deleteLater();
        return false;
    }

private:
    QWebEnginePage* m_opener;
};

}  // namespace

void PrepareWebEngine()
{
    // WebEngine refuses to start as root unless its sandbox is off.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Should a page reach a peer connection (a new frame's first document
    // is not stripped of it): no UDP, and TCP only through a proxy that is
    // no proxy, the discard port of this machine, loopback included. Book
    // files never go through a proxy; outside addresses are blocked anyway.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                                                  " --proxy-server=http://127.0.0.1:9 --proxy-bypass-list=<-loopback>");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    BookSchemeHandler::Register();
    InitViewerResources();
}

void OfflineInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QString scheme = info.requestUrl().scheme();
    info.block(scheme != QLatin1String(BookScheme) && !IsPageMadeData(scheme));
}

BookPage::BookPage(QWebEngineProfile* profile, bool allowCopy, const TCustomLang& messages, QObject* parent)
    : QWebEnginePage(profile, parent), m_messages(messages), m_token(QUuid::createUuid().toString(QUuid::Id128))
{
    InsertScript(QStringLiteral("pagewright-page"),
                 QString::fromLatin1(PageScript).arg(QLatin1String(MissingFileMark), QLatin1String(BookScheme)),
                 QWebEngineScript::MainWorld);
    InsertScript(QStringLiteral("pagewright-reader"),
                 QString::fromLatin1(ReaderScript).arg(m_token, QLatin1String(BookScheme)).arg(WatchMilliseconds),
                 QWebEngineScript::ApplicationWorld);
    if (!allowCopy)
        InsertScript(QStringLiteral("pagewright-no-copy"), QString::fromLatin1(NoCopyScript),
                     QWebEngineScript::ApplicationWorld);

    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_sinceAnswer.restart(); });
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        m_dialogsShown = 0;
        m_dialogsStopped = false;
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_sinceAnswer.invalidate();
        m_unresponsive = false;
    });
    connect(&m_watch, &QTimer::timeout, this, &BookPage::CheckResponse);
    m_watch.start(WatchMilliseconds);
}

void BookPage::InsertScript(const QString& name, const QString& source, quint32 world, bool subFrames)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    scripts().insert(script);
}

void BookPage::SetColours(PageColours colours)
{
    const QString sheet = ColourSheet(colours);
    const QString literal = u'"' + QString(sheet).replace(u'"', QLatin1String("\\\"")) + u'"';
    const QString source = QString::fromLatin1(ColourScript).arg(literal);
    QWebEngineScriptCollection& all = scripts();
    for (const QWebEngineScript& old : all.find(QStringLiteral("pagewright-colours")))
        all.remove(old);
    // Frames are coloured with the page around them.
    InsertScript(QStringLiteral("pagewright-colours"), source, QWebEngineScript::ApplicationWorld, false);
    runJavaScript(source, QWebEngineScript::ApplicationWorld);
    setBackgroundColor(colours == PageColours::Dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white));
}

void BookPage::StopPage()
{
    if (const qint64 pid = renderProcessPid(); pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

void BookPage::CheckResponse()
{
    // A hidden page's timers are slowed down, so only a shown page is judged.
    const QWebEngineView* view = QWebEngineView::forPage(this);
    if (!view || !view->isVisible() || view->window()->isMinimized()) {
        if (m_sinceAnswer.isValid())
            m_sinceAnswer.restart();
        return;
    }
    if (!m_unresponsive && m_sinceAnswer.isValid() && m_sinceAnswer.elapsed() > m_unresponsiveAfter) {
        m_unresponsive = true;
        emit Unresponsive();
    }
}

bool BookPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Outside addresses are never loaded: a real click on their links is
    // reported by the reader script, and script navigations go nowhere.
    const QString scheme = url.scheme();
    const bool allowed = scheme == QLatin1String(BookScheme) || scheme == QLatin1String("blob")
                         || (!isMainFrame && IsPageMadeData(scheme));
    return allowed && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* BookPage::createWindow(WebWindowType)
{
    return new WindowCatcher(profile(), this);
}

void BookPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                        const QString& source)
{
    if (!message.startsWith(m_token)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
        return;
    }
    m_sinceAnswer.restart();
    if (m_unresponsive) {
        m_unresponsive = false;
        emit Responsive();
    }
    const QStringView said = QStringView(message).mid(m_token.size());
    if (said.startsWith(u"open "))
        emit OutsideLinkClicked(QUrl(said.mid(5).toString()));
}

bool BookPage::ShowPageDialog(const QString& message, bool withCancel, QString* value)
{
    if (m_dialogsStopped)
        return false;
    QDialog dialog(QWebEngineView::forPage(this));
    dialog.setObjectName(QStringLiteral("dlgPage"));
    dialog.setWindowTitle(title());
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(message, &dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    QLineEdit* edit = value ? new QLineEdit(*value, &dialog) : nullptr;
    if (edit)
        layout->addWidget(edit);
    // From the second dialog on, as browsers do.
    QCheckBox* stop = ++m_dialogsShown > 1
                          ? new QCheckBox(m_messages.GetMsg(QStringLiteral("VW_STOP_DIALOGS")), &dialog)
                          : nullptr;
    if (stop) {
        stop->setObjectName(QStringLiteral("chkStopDialogs"));
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(
        withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (stop && stop->isChecked())
        m_dialogsStopped = true;
    if (accepted && edit)
        *value = edit->text();
    return accepted;
}

void BookPage::javaScriptAlert(const QUrl&, const QString& message)
{
    ShowPageDialog(message, false, nullptr);
}

bool BookPage::javaScriptConfirm(const QUrl&, const QString& message)
{
    return ShowPageDialog(message, true, nullptr);
}

bool BookPage::javaScriptPrompt(const QUrl&, const QString& message, const QString& value, QString* result)
{
    *result = value;
    return ShowPageDialog(message, true, result);
}

}  // namespace pw::viewer
