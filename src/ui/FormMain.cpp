// The main window: creation, navigation, task links and the command table.
#include "ui/FormMain.h"

#include "app/AppConstants.h"
#include "app/DebugLog.h"
#include "app/Messages.h"
#include "base/SysUtils.h"
#include "compile/CompileBook.h"
#include "compile/CompileChecks.h"
#include "picture/IconFile.h"
#include "picture/IconPicture.h"
#include "project/NewProject.h"
#include "ui/AboutBox.h"
#include "ui/AboutPage.h"
#include "ui/CheckCommand.h"
#include "ui/CompileCommand.h"
#include "ui/FrmSource.h"
#include "ui/NavBar.h"
#include "ui/PageLook.h"
#include "ui/ScreenKit.h"
#include "ui/TemplateMode.h"
#include "ui/UpdateCheck.h"
#include "ui/ViewerMenuPage.h"
#include "ui/ViewerPage.h"

#include "InstallValues.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace pw {

namespace {

// The navigation panel's least width: with its Fixed size policy it otherwise takes the width its
// content asks for and never stretches with the window.
constexpr int NavWidth = 168;
constexpr int BlinkCount = 11;
constexpr int CancelNoticeMilliseconds = 10000;
// The findings under a warning: the width they wrap at, the lines shown
// before they scroll.
constexpr int FindingsWidth = 480;
// Sets the area's height, not a limit on the findings: a ninth line is reached by scrolling.
constexpr int FindingsLines = 8;

// Puts the findings under the box's message in a read-only area that wraps
// a long path anywhere rather than cutting it. Call it last: the box makes
// its layout anew when its texts are set.
void AddFindings(QMessageBox& box, const QStringList& findings)
{
    // join puts bullets only between findings, so the first one gets its own: "a" and "b" become
    // two bulleted lines. An empty list would leave a lone bullet; BookCanWork returns before
    // that.
    auto* area = new QPlainTextEdit(QStringLiteral("\u2022 ") + findings.join(QStringLiteral("\n\u2022 ")), &box);
    area->setObjectName(QStringLiteral("txtFindings"));
    area->setReadOnly(true);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedWidth(FindingsWidth);
    // Text lines plus the frame and the document margin at top and bottom. With a line spacing of
    // 16, a frame of 1 and a margin of 4 that is 128 + 2 + 8 = 138 pixels.
    area->setFixedHeight(area->fontMetrics().lineSpacing() * FindingsLines + 2 * area->frameWidth()
                         + 2 * int(area->document()->documentMargin()));
    // Under the message, in its column; the buttons move down a row.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    int row = 0, column = 0, rows = 0, columns = 0, unused = 0;
    // The places are read from the box's own grid instead of being assumed, as its columns depend
    // on what the box shows. From the message label only the column is needed, from the buttons
    // the row and both spans.
    grid->getItemPosition(grid->indexOf(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))), &unused, &column,
                          &unused, &unused);
    grid->getItemPosition(grid->indexOf(buttons), &row, &unused, &rows, &columns);
    grid->removeWidget(buttons);
    // The area takes the buttons' old row from the message's column to the right end. With the
    // message in column 2 and buttons spanning 3 columns, it spans 3 - 2 = 1 column and the
    // buttons go one row down.
    grid->addWidget(area, row, column, 1, columns - column);
    grid->addWidget(buttons, row + 1, 0, rows, columns);
}

// Makes an empty page owned by the stack, which EmbedPage later fills with a form. The first sheet
// added to an empty QStackedWidget becomes its current one, so the order of the calls in
// FormCreate makes the basic page the one shown at first.
QWidget* NewSheet(const char* name, QStackedWidget* host)
{
    auto* sheet = new QWidget(host);
    sheet->setObjectName(QString::fromLatin1(name));
    host->addWidget(sheet);
    return sheet;
}

}  // namespace

TFrmMain::TFrmMain(QStringList arguments, QWidget* parent) : QMainWindow(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("FrmMain"));
    FormCreate();
}

// Defined here, where the types the header only declares are complete, as their unique_ptr members
// need. Members go in reverse order of declaration and the child widgets after them, so the
// compile command is gone before the messages it refers to and before the window parts it uses.
TFrmMain::~TFrmMain() = default;

// Builds the window in an order its steps rely on: actions before the menus and tool bar that hold
// them, menus before the pages that fill them, messages before the commands that refer to them.
// The project is reset last, when every page exists. What needs a visible window is left to
// FormShow.
void TFrmMain::FormCreate()
{
    WriteLog(QStringLiteral("main window Create begin"));
    m_pgcMain = new QStackedWidget(this);
    m_pgcMain->setObjectName(QStringLiteral("pgcMain"));
    m_tbBasic = NewSheet("tbBasic", m_pgcMain);
    m_tbAbout = NewSheet("tbAbout", m_pgcMain);
    m_tbViewer = NewSheet("tbViewer", m_pgcMain);
    m_tbMenu = NewSheet("tbMenu", m_pgcMain);
    m_pnlNav = new QWidget(this);
    m_pnlNav->setObjectName(QStringLiteral("pnlNav"));
    m_pnlNav->setMinimumWidth(NavWidth);
    m_pnlNav->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_pnlNav->setAttribute(Qt::WA_StyledBackground);
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pnlNav);
    row->addWidget(m_pgcMain, 1);
    setCentralWidget(central);
    CreateActions();
    ConnectProjectActions();
    CreateMenus();
    CreateToolBar();
    statusBar()->setObjectName(QStringLiteral("suiStatusBar1"));
    // Two fixed-width labels at the left of the status bar. They are added as normal widgets, so a
    // temporary message, such as the notice of a cancelled compile, covers them while it is shown.
    for (int width : {150, 50}) {
        auto* panel = new QLabel(statusBar());
        panel->setFixedWidth(width);
        statusBar()->addWidget(panel);
    }

    m_frmSource = new TfrmSource;
    connect(m_frmSource, &TfrmSource::OnCompile, this, &TFrmMain::btnCompileClick);
    // Looks the menu up by its object name, so CreateMenus must have run and the name "Edit1" must
    // stay the same in both places; findChild would otherwise give null.
    findChild<QMenu*>(QStringLiteral("Edit1"))->addActions(m_frmSource->EditActions());
    EmbedPage(m_frmSource, m_tbBasic);
    WriteLog(QStringLiteral("source window created"));
    m_frmLeftBar = new TfrmLeftBar;
    EmbedPage(m_frmLeftBar, m_pnlNav);
    connect(m_frmLeftBar, &TfrmLeftBar::OnSectionClick, this, &TFrmMain::NavigateToSection);
    connect(m_frmLeftBar, &TfrmLeftBar::OnTaskClick, this, &TFrmMain::RunTask);
    WriteLog(QStringLiteral("task window created"));
    m_frmAbout = new TfrmAbout;
    EmbedPage(m_frmAbout, m_tbAbout);
    WriteLog(QStringLiteral("about window created"));
    m_frmViewer = new TfrmViewer;
    EmbedPage(m_frmViewer, m_tbViewer);
    WriteLog(QStringLiteral("option window created"));
    m_frmViewerMenu = new TfrmViewerMenu;
    EmbedPage(m_frmViewerMenu, m_tbMenu);
    WriteLog(QStringLiteral("viwer control window created"));

    // applicationDirPath has no slash at its end, so one is added here; the viewer, starter, help
    // and language paths are made by appending to this string directly.
    m_appPath = QCoreApplication::applicationDirPath() + u'/';
    WriteLog(QStringLiteral("apppath set to ") + m_appPath);
    m_tempDir = GetTempDir();
    WriteLog(QStringLiteral("TempDir set to ") + m_tempDir);
    m_global = CurrentGlobalInfo();
    m_messages = std::make_unique<TDefaultLang>(DefaultMessages());
    m_actLanguage->setVisible(false);
    m_actLanguage->setEnabled(false);
    m_actLanguage->setText(QString());
    WriteLog(QStringLiteral("language obj created"));
    // The command keeps a reference to the messages, so they must exist by now and must not be
    // replaced while it lives.
    m_compile = std::make_unique<TCompileCommand>(*m_messages, this);
    m_check = new TCheckCommand(
        *this, *m_frmSource, [this] { m_pgcMain->setCurrentWidget(m_tbBasic); },
        [this] { return m_frmAbout->GetAboutInfo().Author(); });
    // Finds its menu by name like the Edit menu above, and is handed the tool bar and the compile
    // action, so all three creation steps must come earlier.
    m_check->Install(*findChild<QMenu*>(QStringLiteral("File1")), *m_toolBar, m_actCompile);
    // Only a default: the check starts in FormShow, so SetUpdateAddress can still replace the
    // address between construction and the first showing.
    m_updateAddress = UpdateRequestAddress();

    setWindowTitle(AppInfo().ProductName);
    setWindowIcon(OurIcon(QStringLiteral("pagewright")));
    m_projectFileName.clear();
    m_bookSet = std::make_unique<TeBookSet2>();
    resize(980, 700);
    setAcceptDrops(true);
    RestoreLayout();
    ResetProject();
}

// Makes an action owned by the window. The object name is what other code finds it by, an empty
// icon name leaves it without a picture, and an empty key sequence gives it no shortcut.
QAction* TFrmMain::NewAction(const char* name, const QString& text, const QString& icon, const QKeySequence& keys)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty())
        action->setIcon(OurIcon(icon));
    action->setShortcut(keys);
    return action;
}

void TFrmMain::CreateActions()
{
    m_actNew = NewAction("New1", QStringLiteral("&New..."), QStringLiteral("new"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_actOpen = NewAction("Open1", QStringLiteral("&Open..."), QStringLiteral("open"),
                          QKeySequence(Qt::CTRL | Qt::Key_O));
    m_actSave = NewAction("Save1", QStringLiteral("&Save"), QStringLiteral("save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_actSaveAs = NewAction("N4", QStringLiteral("Save &As..."), QString(),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_actCompile = NewAction("Compile1", QStringLiteral("&Compile"), QStringLiteral("compile"),
                             QKeySequence(Qt::Key_F9));
    m_actExit = NewAction("N6", QStringLiteral("E&xit"), QString(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_actCheckVersion = NewAction("N9", QStringLiteral("&Check New Version on Startup"), QString(), {});
    // A checkable action flips its state before triggered is emitted, so N9Click reads the state
    // the author has just chosen.
    m_actCheckVersion->setCheckable(true);
    m_actHelp = NewAction("N19", QStringLiteral("H&elp Topics"), QStringLiteral("help"), QKeySequence(Qt::Key_F1));
    // Tool buttons show the icon text, which Qt would otherwise derive from the menu text; this
    // makes the button read "Help" while the menu item keeps "Help Topics".
    m_actHelp->setIconText(QStringLiteral("Help"));
    m_actMail = NewAction("N20", QStringLiteral("&Send eMail To Support"), QString(), {});
    m_actHomePage = NewAction("PagewrightHomePage1", QStringLiteral("Pagewright &Home Page"), QString(), {});
    m_actAbout = NewAction("N22", QStringLiteral("&About Pagewright..."), QString(), {});
    m_actLanguage = NewAction("languageL1", QStringLiteral("language(&L)"), QString(), {});

    connect(m_actCompile, &QAction::triggered, this, &TFrmMain::btnCompileClick);
    connect(m_actExit, &QAction::triggered, this, &TFrmMain::N6Click);
    connect(m_actCheckVersion, &QAction::triggered, this, &TFrmMain::N9Click);
    connect(m_actHelp, &QAction::triggered, this, &TFrmMain::N19Click);
    connect(m_actMail, &QAction::triggered, this, &TFrmMain::N20Click);
    connect(m_actHomePage, &QAction::triggered, this, &TFrmMain::PagewrightHomePage1Click);
    connect(m_actAbout, &QAction::triggered, this, &TFrmMain::N22Click);
}

void TFrmMain::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("suiMainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    file->addActions({m_actNew, m_actOpen, m_actSave, m_actSaveAs});
    m_mnuRecent = file->addMenu(QStringLiteral("&Recent Projects"));
    m_mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    // Filled each time the submenu is about to open, so the list need not be kept current in
    // between.
    connect(m_mnuRecent, &QMenu::aboutToShow, this, &TFrmMain::FillRecentProjects);
    file->addSeparator();
    file->addAction(m_actCompile);
    file->addSeparator();
    file->addAction(m_actExit);
    bar->addMenu(QStringLiteral("&Edit"))->setObjectName(QStringLiteral("Edit1"));  // filled by the basic page
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    tools->addAction(m_actCheckVersion);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    help->addAction(m_actHelp);
    help->addSeparator();
    help->addActions({m_actMail, m_actHomePage});
    help->addSeparator();
    help->addAction(m_actAbout);
    bar->addAction(m_actLanguage);
}

// Builds the fixed tool bar from a table of actions and button names; a null action stands for a
// separator. Each button shows the same QAction as the menu, so enabling, text and clicks stay in
// step without code here.
void TFrmMain::CreateToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Tools"));
    m_toolBar->setObjectName(QStringLiteral("suiToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    // QMainWindow's own context menu would let the author hide the tool bar; this policy stops the
    // right click here instead of passing it on to the window.
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    const std::pair<QAction*, const char*> buttons[] = {
        {m_actNew, "btnNew"},         {m_actOpen, "btnOpen"}, {m_actSave, "btnSave"}, {nullptr, nullptr},
        {m_actCompile, "btnCompile"}, {nullptr, nullptr},     {m_actHelp, "btnHelp"}};
    for (const auto& [action, name] : buttons) {
        if (!action) {
            m_toolBar->addSeparator();
            continue;
        }
        m_toolBar->addAction(action);
        // The tool bar creates the button when the action is added, so it can be fetched, named
        // and widened only after addAction.
        QWidget* button = m_toolBar->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(96);
    }
    OnBareClick(m_toolBar, [this] { suiToolBar1Click(); });
}

// Turns a form made without a parent into a child of the host, which then owns it. A layout the
// host already has is reused, since a widget can have only one. Changing parent or window flags
// hides a widget, hence the show at the end.
void TFrmMain::EmbedPage(QWidget* page, QWidget* host)
{
    page->setParent(host);
    page->setWindowFlags(Qt::Widget);
    auto* layout = host->layout() ? host->layout() : new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    page->show();
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    // Set before FormShow, which can open modal boxes: their event loop may deliver another show
    // event, and the start-up work must run once. Later show events, for instance after
    // minimizing, stop at the test above.
    m_shown = true;
    FormShow();
}

// The start-up work of the first showing: the pages' own, then the version check with its possible
// question, and last the project named on the command line.
void TFrmMain::FormShow()
{
    m_frmViewer->FormShow();
    m_frmAbout->FormShow();
    StartVersionCheck();
    // Element 0 is the program itself, so a list of fewer than two has nothing to open.
    if (m_arguments.size() < 2)
        return;
    const QString first = m_arguments[1];
    const QString lower = first.toLower();
    // The two switches are compared in lower case, so "/DEBUG" counts too. Any other first
    // argument is opened only when it names an existing file; a folder or a mistyped path leaves
    // the new project in place.
    if (lower != u"/debug" && lower != u"/saveform" && QFileInfo(first).isFile()) {
        OpenProject(first);
        UpdateCaption();
    }
}

// Chooses the sheet by the clicked label's object name. An unknown name gives null and leaves the
// current page as it is.
void TFrmMain::NavigateToSection(QLabel* sender)
{
    const QString name = sender->objectName();
    QWidget* sheet = name == u"lblBasic"    ? m_tbBasic
                     : name == u"lblAbout"  ? m_tbAbout
                     : name == u"lblMenu"   ? m_tbMenu
                     : name == u"lblViewer" ? m_tbViewer
                                            : nullptr;
    if (sheet)
        m_pgcMain->setCurrentWidget(sheet);
}

// Looks the clicked link up in a table giving the sheet, the form on it and the control where the
// task begins, then shows the sheet and clicks that control. The object names must match those in
// the forms; a link not in the table does nothing.
void TFrmMain::RunTask(QLabel* sender)
{
    const QString name = sender->objectName();
    const struct {
        const char* link;
        QWidget* sheet;
        QWidget* page;
        const char* control;
    } tasks[] = {{"lbltkBasic", m_tbBasic, m_frmSource, "btnSourceBrowse"},
                 {"lbltkToc", m_tbBasic, m_frmSource, "chkEnableToc"},
                 {"lbltkLogo", m_tbViewer, m_frmViewer, "chkSplash"},
                 {"lbltkIcon", m_tbViewer, m_frmViewer, "chkIcon"}};
    for (const auto& task : tasks) {
        if (name != QLatin1String(task.link))
            continue;
        QWidget* control = task.page->findChild<QWidget*>(QString::fromLatin1(task.control));
        QPoint at;
        if (name == u"lbltkBasic") {
            at = ScreenPosOf(control);
            m_pgcMain->setCurrentWidget(task.sheet);
        } else {
            m_pgcMain->setCurrentWidget(task.sheet);
            Blink(control, BlinkCount);
            at = ScreenPosOf(control);
        }
        // Inside the control's left end, on its middle line, where a box or
        // a button takes the click whatever the style's metrics.
        ClickAt(at + QPoint(5, control->height() / 2), true);
        return;
    }
}

// Collects the settings image anew from the pages at each call, so they remain the one source of
// the project's state. The Global record is the exception: it comes from the window's own field.
TeBookSet2 TFrmMain::ProjectSettings() const
{
    // A title still being typed belongs to the project as the author sees it.
    m_frmSource->CommitEdits();
    TeBookSet2 settings;
    settings.SourceInfo = m_frmSource->GetSourceInfo();
    settings.SourceTree = m_frmSource->GetSourceTreeStream();
    settings.TocTree = m_frmSource->GetTocTreeStream();
    settings.AboutInfo = m_frmAbout->GetAboutInfo();
    settings.MenuOption = TMenuOption::FromValue(m_frmViewerMenu->GetMenuOption());
    settings.ViewerOption = m_frmViewer->GetViewerOption();
    settings.Global = m_global;
    settings.Platform = m_frmSource->GetPlatform();
    settings.ContentsOrder = m_frmSource->GetTocOrder();
    settings.SigningKeyFile = m_frmSource->GetSigningKeyFile();
    return settings;
}

// Gathers a job from the pages, puts it through the checks that may ask the author something, and
// hands it to the compile command. Each refusal returns before Run, so no worker has started by
// then.
void TFrmMain::btnCompileClick()
{
    if (m_frmSource->GetSourceInfo().SourceFolder().isEmpty()) {
        QMessageBox::information(this, AppInfo().ProductName,
                                 QStringLiteral("Choose a source folder first: the book is made of its pages."));
        return;
    }
    // Waits before anything is gathered, so the job holds the pages as they are once the earlier
    // worker has ended.
    m_compile->WaitForWorker();
    // Cleared before the checks: a compile the author calls off must not keep the failure of an
    // earlier one. TakeIconPicture and the result of Run may set it again.
    m_compileFailed = false;
    // Comes before ProjectSettings, so that what it changes on the source page is part of the
    // settings read next.
    m_frmSource->NameBookForPlatform();
    CompileJob job;
    job.Settings = ProjectSettings();
    job.IncludeList = m_frmSource->GetIncludeList();
    job.SearchList = m_frmSource->GetSearchList();
    job.SourceTree = &m_frmSource->SourceTree();
    job.ViewerImagePath = m_appPath + ViewerFileName;
    // The starter depends on the platform in the job's settings, so this line must follow the one
    // that fills them.
    job.StarterImagePath = m_appPath + StarterFileFor(job.Settings.Platform);
    job.BookKey = QByteArray(install::BookKey);
    job.ProjectFile = m_projectReadOnly ? QString() : m_projectFileName;  // a book may be compiled anew
    // Here, where the page's tree lives; the worker gets copies only.
    TakeFromTree(job);
    // The order matters, as the first false ends the chain: declining the warnings means the
    // author is not asked about blocking files, and the icon is converted only after both
    // questions are settled.
    if (!BookCanWork(job) || !LeaveOutBlockingProblems(job) || !TakeIconPicture(job))
        return;
    m_check->RunBeforeCompile();
    // The job is moved away here and must not be read afterwards. Only Failed sets the flag; a
    // compile stopped with "Cancel" does not count as a failure.
    m_compileFailed = m_compile->Run(std::move(job)) == CompileOutcome::Failed;
}

bool TFrmMain::BookCanWork(const CompileJob& job)
{
    const TSourceInfo& source = job.Settings.SourceInfo;
    // The contents tree is handed over only when the book has a contents; null tells the check
    // there is none to look at.
    const QStringList warnings = CompileWarnings(job.IncludeList, source.SourceFolder(), source.StartFile(),
                                                 source.EnableToc() ? &m_frmSource->TocTree() : nullptr);
    if (warnings.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, AppInfo().ProductName,
                    QStringLiteral("This book will not work as it should:"), QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("dlgCompileWarnings"));
    QPushButton* compile = box.addButton(QStringLiteral("Compile Anyway"), QMessageBox::AcceptRole);
    // Cancel is the default, so pressing Enter does not compile a book with known defects. Closing
    // the box with Esc also ends as a cancel, because only a click on the added button lets the
    // compile go on.
    box.setDefaultButton(QMessageBox::Cancel);
    AddFindings(box, warnings);
    box.exec();
    if (box.clickedButton() == compile)
        return true;
    statusBar()->showMessage(QStringLiteral("Compile cancelled; nothing was written"), CancelNoticeMilliseconds);
    return false;
}

// Asks once about everything that cannot be packed. Agreeing sets LeaveOutProblems in the job,
// which is why it is taken by non-const reference; declining leaves the job unchanged and stops
// the compile.
bool TFrmMain::LeaveOutBlockingProblems(CompileJob& job)
{
    const std::vector<FileProblem> blocking = BlockingProblems(
        FileProblems(job.IncludeList, job.Settings.SourceInfo.SourceFolder(), job.UnreadableFolders));
    if (blocking.empty())
        return true;
    QStringList lines;
    for (const FileProblem& problem : blocking)
        lines << ProblemLine(problem);
    QMessageBox box(QMessageBox::Warning, AppInfo().ProductName,
                    QStringLiteral("%1 cannot go into the book:")
                        .arg(blocking.size() == 1 ? QStringLiteral("One file or folder")
                                                  : QStringLiteral("%1 files and folders").arg(blocking.size())),
                    QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("dlgBlockingProblems"));
    constexpr qsizetype ShownLines = 12;
    // Caps the list so that the box stays a readable height: of 15 problems 12 are listed and the
    // last line says 3 more, while the details hold all 15. mid copes with a shorter list by
    // taking what there is.
    QString shown = QStringLiteral("\u2022 ") + lines.mid(0, ShownLines).join(QStringLiteral("\n\u2022 "));
    if (lines.size() > ShownLines)
        shown += QStringLiteral("\n\u2026 and %1 more (see the details)").arg(lines.size() - ShownLines);
    box.setInformativeText(shown);
    box.setDetailedText(lines.join(u'\n'));
    QPushButton* leaveOut = box.addButton(QStringLiteral("Leave These Out and Compile"), QMessageBox::AcceptRole);
    leaveOut->setObjectName(QStringLiteral("btnLeaveOut"));
    // Unlike in BookCanWork, going on is the default here, as the book can be made without these
    // files.
    box.setDefaultButton(leaveOut);
    box.exec();
    if (box.clickedButton() != leaveOut) {
        statusBar()->showMessage(QStringLiteral("Compile cancelled; nothing was written"), CancelNoticeMilliseconds);
        return false;
    }
    job.LeaveOutProblems = true;
    return true;
}

// The icon picture is converted before the worker starts, so that one that
// cannot be read stops the compile at once.
bool TFrmMain::TakeIconPicture(CompileJob& job)
{
    try {
        job.IconImage = IconImageFor(job.Settings.ViewerOption, ViewerIconImage);
    } catch (const std::exception& failure) {
        QMessageBox::critical(this, m_messages->GetMsg(QStringLiteral("Note")), QString::fromUtf8(failure.what()));
        // Set here because btnCompileClick returns without reaching Run, which would otherwise
        // decide the flag.
        m_compileFailed = true;
        return false;
    }
    return true;
}

void TFrmMain::N6Click()
{
    close();
}

// Nothing is sent before the author has said yes once.
void TFrmMain::StartVersionCheck()
{
    // Asks only while no answer is stored; later starts go straight to reading it.
    if (!CheckNewVersionAnswered()) {
        QMessageBox ask(QMessageBox::Question, AppInfo().ProductName,
                        QStringLiteral("Check for a newer version of %1 at each start?").arg(AppInfo().ProductName),
                        QMessageBox::Yes | QMessageBox::No, this);
        ask.setObjectName(QStringLiteral("dlgUpdateConsent"));
        ask.setInformativeText(
            QStringLiteral("The check asks the maker's update service for the latest version "
                           "number. You can change this later in the Help menu."));
        ask.setDefaultButton(QMessageBox::No);
        // Anything but Yes is stored as off, which includes closing the box with Esc.
        WriteCheckNewVersion(ask.exec() == QMessageBox::Yes);
    }
    const bool on = ReadCheckNewVersion();
    if (on) {
        m_versionCheck = std::make_unique<TThreadCheckNewVersion>(m_updateAddress, *m_messages, this);
        // Connected before start, so that a quick answer is not missed. The queued connection with
        // the window as context runs the question on the GUI thread, where a message box must be
        // shown.
        connect(
            m_versionCheck.get(), &TThreadCheckNewVersion::NewVersionFound, this,
            [this](const QString& question) { AskToDownload(this, question); }, Qt::QueuedConnection);
        m_versionCheck->start();
    }
    // setChecked does not emit triggered, so showing the stored state does not call N9Click and
    // write it back.
    m_actCheckVersion->setChecked(on);
}

void TFrmMain::N9Click()
{
    // Only stores the choice: a check already running goes on, and switching it on starts none
    // now.
    WriteCheckNewVersion(m_actCheckVersion->isChecked());
}

// The help is a book, and a book is a program: it is started, not opened.
void TFrmMain::N19Click()
{
    // Detached, so the help stays open after the main window is closed. The path is passed apart
    // from the empty argument list, so spaces in it need no quoting.
    QProcess::startDetached(m_appPath + QStringLiteral("docs/help.exe"), {});
}

void TFrmMain::N20Click()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + AppInfo().SupportMail));
}

void TFrmMain::PagewrightHomePage1Click()
{
    QDesktopServices::openUrl(QUrl(AppInfo().HomePage));
}

void TFrmMain::N22Click()
{
    TAboutBox box(*m_messages, false, this);
    // Modal: the call returns when the box is closed, so the box can live on the stack.
    box.exec();
}

void TFrmMain::suiToolBar1Click()
{
    // Without the template switch among the arguments a click on the bare tool bar does nothing;
    // with it, the file is written below the program's folder.
    if (TemplateSwitchOn(m_arguments))
        SaveLanguageTemplate(*this, m_appPath + QStringLiteral("languages/language.ini"));
}

}  // namespace pw
