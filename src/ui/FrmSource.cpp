// The basic settings page over the source tree and the table of contents of
// the core.
#include "ui/FrmSource.h"

#include "compile/CompileBook.h"

#include "app/AppConstants.h"
#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"
#include "project/TocEditing.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "ui/Application.h"
#include "ui/AutoTocRun.h"
#include "ui/PageLook.h"
#include "ui/ScreenKit.h"
#include "ui/SourceTreeItemModel.h"
#include "ui/TocItemModel.h"
#include "ui/TreeHistory.h"
#include "ui/TreeListView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pw {

namespace {

// Compression level byte of each item of "Compression Level", in item order.
constexpr quint8 ItemLevels[] = {2, 0, 1, 3};

// The author cannot type here or reach the field by keyboard. Its text comes from the Browse
// handlers and the loading methods, so a path is not checked again on editing.
QLineEdit* NewPathField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setMinimumWidth(220);
    return field;
}

QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* NewCaption(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A drag between the trees carries the name of the tree it started from.
const QString DragFormat = QStringLiteral("application/x-pagewright-tree-drag");
// These names serve twice: as object names of the two views and as the text a drag carries.
// StartTreeDrag writes the view's object name, and the drop handlers compare it with these
// constants, so a view named otherwise would have its drags refused.
const QString FileTreeName = QStringLiteral("tvlSource");
const QString TocTreeName = QStringLiteral("tvlToc");
// Drops are refused over the column captions at the top of the contents tree.
constexpr int CaptionHeight = 25;

// exec() returns only when the drag has ended, so a drop on the contents tree is handled inside
// this call. tvlTocStartDrag counts on that to keep its dragged entry until then. The drag owns
// the data.
void StartTreeDrag(QWidget* tree, Qt::DropAction action)
{
    auto* data = new QMimeData;
    data->setData(DragFormat, tree->objectName().toUtf8());
    auto* drag = new QDrag(tree);
    drag->setMimeData(data);
    drag->exec(action);
}

// Null data and data of another format both give an empty name, which matches neither tree.
QString DragOrigin(const QMimeData* data)
{
    return data ? QString::fromUtf8(data->data(DragFormat)) : QString();
}

// A node counts as within itself, and a null node is within nothing. The drop code uses this to
// keep an entry from landing on itself or below itself, which would cut the branch off from the
// tree.
bool IsWithin(const TreeNode* node, const TreeNode* ancestor)
{
    for (; node; node = node->Parent())
        if (node == ancestor)
            return true;
    return false;
}

// Characters of the contents order the choice keeps when the panel is narrow.
constexpr int ShortestTocWay = 10;
// The contents' buttons in a row, and the narrowest the paths get.
constexpr int EditButtonsPerRow = 4;
constexpr int NarrowestPaths = 60;

// Pages Auto TOC left out that its message names; the details hold them all.
constexpr qsizetype ShownSkippedPages = 10;

// The message bytes are read as UTF-8, so letters outside ASCII in file names come through when
// the exception text holds them in that form.
void ShowFailure(const std::exception& failure)
{
    TApplication::ShowError(QString::fromUtf8(failure.what()));
}

}  // namespace

// The order matters: the item models refer to the trees, the history watches the item models, and
// the views show them. The trees therefore come in the initialiser list, and the calls that touch
// controls wait until both panels are built.
TfrmSource::TfrmSource(QWidget* parent) : QWidget(parent), m_sourceTree(NewSourceTree()), m_tocTree(NewTocTree())
{
    setObjectName(QStringLiteral("frmSource"));
    m_sourceItems = new SourceTreeItemModel(*m_sourceTree, this);
    m_tocItems = new TocItemModel(*m_tocTree, this);
    connect(m_sourceItems, &SourceTreeItemModel::MarkClicked, this, &TfrmSource::SetMarkFromClick);
    // A step back or forth keeps the open folders, the selection and the
    // scroll position.
    m_history = new TreeHistory(
        [this](TreeItemModel& items, const TreeHistory::Restore& restore) {
            // The view pointers are read when this function runs. At this point in the constructor
            // neither view has been made.
            TreeListView* view = &items == m_tocItems ? m_tvlToc : m_tvlSource;
            const TreeListView::Look look = view->KeepLook();
            restore();
            view->RestoreLook(look);
        },
        this);
    m_history->Watch(*m_sourceItems);
    m_history->Watch(*m_tocItems);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(NewTitleBand(QStringLiteral("Basic Settings"), 21, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    body->addWidget(m_grpSource = NewFileSettings());
    body->addWidget(NewTreePanel(), 1);
    layout->addLayout(body, 1);

    AddTocRoot();
    // Called by hand because the box starts unchecked and has sent no signal; this hides the
    // contents panel and switches off the controls that belong to it.
    chkEnableTocClick();
    // Until a folder is chosen, the Browse button of the source folder is the only control of the
    // group that works.
    EnableFileSettings(false);
    m_actUndo = NewEditAction("Undo1", QStringLiteral("&Undo"), QKeySequence::Undo, &TfrmSource::Undo);
    m_actRedo = NewEditAction("Redo1", QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              &TfrmSource::Redo);
    connect(&m_history->Stack(), &QUndoStack::canUndoChanged, m_actUndo, &QAction::setEnabled);
    connect(&m_history->Stack(), &QUndoStack::canRedoChanged, m_actRedo, &QAction::setEnabled);
    // Comes last, after the top entry has been added to a watched tree: setting up the page is not
    // a step for the author to undo.
    m_history->Forget();
}

// The action starts disabled and is switched by the undo stack's signals, so it is available only
// while there is a step to take.
QAction* TfrmSource::NewEditAction(const char* name, const QString& text, const QKeySequence& keys,
                                   void (TfrmSource::*handler)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // The keys work while the focus is on this page or a widget inside it. For that the action
    // must also be attached to the page, which addAction does below.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setEnabled(false);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// The item models go before the trees they show, while the views still live.
TfrmSource::~TfrmSource()
{
    // Left to their parent, the models would be deleted in the QWidget destructor, which runs
    // after the members of this class, the trees among them, are gone.
    delete m_tocItems;
    delete m_sourceItems;
}

// EnableFileSettings goes through the widgets inside this group, so a control added here with the
// group as parent is switched on and off without further code.
QGroupBox* TfrmSource::NewFileSettings()
{
    auto* group = new QGroupBox(QStringLiteral("File Settings"), this);
    group->setObjectName(QStringLiteral("grpSource"));
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    grid->addWidget(NewCaption(QStringLiteral("lblSource"), QStringLiteral("Source Folder"), group), 0, 0);
    grid->addWidget(m_edtSource = NewPathField(QStringLiteral("edtSource"), group), 0, 1);
    grid->addWidget(m_btnRefresh = NewButton(QStringLiteral("btnRefresh"), QStringLiteral("Refresh"), group), 0, 2);
    grid->addWidget(m_btnSourceBrowse = NewButton(QStringLiteral("btnSourceBrowse"), QStringLiteral("Browse"), group),
                    0, 3);
    grid->addWidget(NewCaption(QStringLiteral("lblOutPut"), QStringLiteral("eBook File Name"), group), 1, 0);
    grid->addWidget(m_edtOutPut = NewPathField(QStringLiteral("edtOutPut"), group), 1, 1, 1, 2);
    grid->addWidget(m_btnOutPut = NewButton(QStringLiteral("btnOutPut"), QStringLiteral("Browse"), group), 1, 3);
    grid->addWidget(NewCaption(QStringLiteral("lblCompress"), QStringLiteral("Compression Level"), group), 2, 0);
    m_cboCompress = new QComboBox(group);
    m_cboCompress->setObjectName(QStringLiteral("cboCompress"));
    // The order is tied to ItemLevels, which is read by item index: "Default(Recommended)" is item
    // 0 and gives level 2, "Fastest" is item 2 and gives level 1. A new or moved item needs the
    // same change there.
    m_cboCompress->addItems({"Default(Recommended)", "None", "Fastest", "Smallest"});
    grid->addWidget(m_cboCompress, 2, 1, Qt::AlignLeft);
    grid->addWidget(NewCaption(QStringLiteral("lblPlatform"), QStringLiteral("Book For"), group), 3, 0);
    m_cboPlatform = new QComboBox(group);
    m_cboPlatform->setObjectName(QStringLiteral("cboPlatform"));
    m_cboPlatform->addItems({"Linux", "Windows (.exe)"});  // in the order of BookPlatform
    grid->addWidget(m_cboPlatform, 3, 1, Qt::AlignLeft);
    grid->addWidget(NewCaption(QStringLiteral("lblSigningKey"), QStringLiteral("Signing Key"), group), 4, 0);
    grid->addWidget(m_edtSigningKey = NewPathField(QStringLiteral("edtSigningKey"), group), 4, 1);
    m_edtSigningKey->setPlaceholderText(QStringLiteral("Not signed"));
    grid->addWidget(m_btnNoSigningKey = NewButton(QStringLiteral("btnNoSigningKey"), QStringLiteral("None"), group), 4,
                    2);
    grid->addWidget(m_btnSigningKey = NewButton(QStringLiteral("btnSigningKey"), QStringLiteral("Browse"), group), 4,
                    3);
    grid->addWidget(m_btnCompile = NewButton(QStringLiteral("btnCompile"), QStringLiteral("Compile"), group), 2, 3);
    m_btnRefresh->setIcon(OurIcon(QStringLiteral("refresh"), QStringLiteral("view-refresh")));
    m_btnSourceBrowse->setIcon(OurIcon(QStringLiteral("open")));
    m_btnOutPut->setIcon(OurIcon(QStringLiteral("save")));
    m_btnCompile->setIcon(OurIcon(QStringLiteral("compile")));
    BoldCaption(group);

    connect(m_btnSourceBrowse, &QPushButton::clicked, this, &TfrmSource::btnSourceBrowseClick);
    connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmSource::btnRefreshClick);
    connect(m_btnOutPut, &QPushButton::clicked, this, &TfrmSource::btnOutPutClick);
    connect(m_btnSigningKey, &QPushButton::clicked, this, &TfrmSource::btnSigningKeyClick);
    // An empty field is the unsigned state, which the placeholder text shows, so clearing it is
    // all this button has to do.
    connect(m_btnNoSigningKey, &QPushButton::clicked, m_edtSigningKey, &QLineEdit::clear);
    connect(m_btnCompile, &QPushButton::clicked, this, &TfrmSource::btnCompileClick);
    return group;
}

QWidget* TfrmSource::NewTreePanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlTrees"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spl = new QSplitter(Qt::Horizontal, panel);
    m_spl->setObjectName(QStringLiteral("spl"));
    m_spl->setChildrenCollapsible(false);
    layout->addWidget(m_spl);

    auto* left = new QWidget(m_spl);
    left->setObjectName(QStringLiteral("pnlSource"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_tvlSource = new TreeListView(left);
    m_tvlSource->setObjectName(FileTreeName);
    m_tvlSource->setModel(m_sourceItems);
    m_tvlSource->setUniformRowHeights(true);
    m_tvlSource->setAlternatingRowColors(true);
    m_tvlSource->setSortingEnabled(false);
    // Several rows can be selected, and SetMarkFromClick then sets a mark on the whole selection
    // at once.
    m_tvlSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A mark below shows in its folders' boxes too.
    connect(m_sourceItems, &QAbstractItemModel::dataChanged, m_tvlSource->viewport(), qOverload<>(&QWidget::update));
    connect(m_tvlSource, &TreeListView::StartDrag, this, &TfrmSource::tvlSourceStartDrag);
    HideInnerColumns();
    // A reset gives the header fresh sections: hide and size them again.
    connect(m_sourceItems, &QAbstractItemModel::modelReset, this, [this] {
        HideInnerColumns();
        tvlSourceResize();
    });
    m_tvlSource->header()->setSectionsMovable(false);
    // tvlSourceResize shares out the width itself; a stretched last section would override the
    // width it gives to a mark column.
    m_tvlSource->header()->setStretchLastSection(false);
    m_tvlSource->setMinimumSize(280, 160);
    // Two filters are needed because a scroll area gets its mouse events on the viewport, while
    // the keys and the resize events used in eventFilter are those of the view itself.
    m_tvlSource->installEventFilter(this);
    m_tvlSource->viewport()->installEventFilter(this);
    connect(m_tvlSource, &QTreeView::clicked, this, &TfrmSource::tvlSourceClick);
    leftLayout->addWidget(m_tvlSource, 1);

    QFont bold = font();
    bold.setBold(true);
    m_chkEnableToc = new QCheckBox(QStringLiteral("Enable Table Of Content"), left);
    m_chkEnableToc->setObjectName(QStringLiteral("chkEnableToc"));
    m_chkEnableToc->setFont(bold);
    m_chkShowToc = new QCheckBox(QStringLiteral("Show TOC at Startup"), left);
    m_chkShowToc->setObjectName(QStringLiteral("chkShowToc"));
    m_chkShowToc->setFont(bold);
    leftLayout->addWidget(m_chkEnableToc, 0, Qt::AlignLeft);
    leftLayout->addWidget(m_chkShowToc, 0, Qt::AlignLeft);
    connect(m_chkEnableToc, &QCheckBox::toggled, this, &TfrmSource::chkEnableTocClick);

    m_pnlToc = NewTocPanel(m_spl);
    // This signal follows the author's dragging and not setSizes, so ShowTocHalf does not feed its
    // own rounding back into the share. Sizes 300 and 200 give 200 / 500 = 0.4. The test on the
    // sum avoids a division by zero before the panels have a size.
    connect(m_spl, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_spl->sizes();
        if (sizes.size() == 2 && sizes[0] + sizes[1] > 0)
            m_tocShare = double(sizes[1]) / (sizes[0] + sizes[1]);
    });
    return panel;
}

// The table of contents editor, shown while the contents are switched on.
QWidget* TfrmSource::NewTocPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pnlToc"));
    panel->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // "Auto TOC" by folders (the first way, kept for old projects) or by
    // links; the choice gives up width before the contents do.
    auto* automatic = new QHBoxLayout;
    m_btnAuto = NewButton(QStringLiteral("btnAuto"), QStringLiteral("Auto TOC"), panel);
    m_cboTocWay = new QComboBox(panel);
    m_cboTocWay->setObjectName(QStringLiteral("cboTocWay"));
    m_cboTocWay->addItems({QStringLiteral("By folders"), QStringLiteral("By links from the start page")});
    m_cboTocWay->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cboTocWay->setMinimumContentsLength(ShortestTocWay);
    m_cboTocWay->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    automatic->addWidget(m_btnAuto);
    automatic->addWidget(m_cboTocWay, 1);
    layout->addLayout(automatic);
    connect(m_btnAuto, &QPushButton::clicked, this, &TfrmSource::btnAutoClick);

    m_tvlToc = new TreeListView(panel);
    m_tvlToc->setObjectName(TocTreeName);
    m_tvlToc->setModel(m_tocItems);
    m_tvlToc->setUniformRowHeights(true);
    m_tvlToc->setSortingEnabled(false);
    m_tvlToc->setAcceptDrops(true);
    m_tvlToc->SetDropFormat(DragFormat);
    m_tvlToc->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::SelectedClicked);
    m_tvlToc->header()->setSectionsMovable(false);
    // The titles take the room the paths leave (see tvlTocResize).
    m_tvlToc->header()->setStretchLastSection(false);
    m_tvlToc->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tvlToc->viewport()->installEventFilter(this);
    // Once after a burst of changes: an undo opens every entry one by one.
    m_tocColumnsLater = new QTimer(this);
    m_tocColumnsLater->setSingleShot(true);
    // An interval of 0 fires when control is back in the event loop. Each start() before that
    // restarts the same timer, so a hundred inserted rows lead to one tvlTocResize.
    m_tocColumnsLater->setInterval(0);
    connect(m_tocColumnsLater, &QTimer::timeout, this, &TfrmSource::tvlTocResize);
    const auto later = [this] { m_tocColumnsLater->start(); };
    connect(m_tocItems, &QAbstractItemModel::rowsInserted, this, later);
    connect(m_tocItems, &QAbstractItemModel::rowsRemoved, this, later);
    connect(m_tocItems, &QAbstractItemModel::rowsMoved, this, later);
    connect(m_tocItems, &QAbstractItemModel::dataChanged, this, later);
    connect(m_tocItems, &QAbstractItemModel::modelReset, this, later);
    connect(m_tvlToc, &QTreeView::expanded, this, later);
    connect(m_tvlToc, &QTreeView::collapsed, this, later);
    m_tvlToc->SetEditing([this](const QModelIndex& index) { return tvlTocEditing(index); });
    // The order of the icons is that of the numbers tvlTocGetNodeImageIndex returns: 0 closed, 1
    // without children, 2 open.
    m_tvlToc->SetNodeImages({OurIcon(QStringLiteral("toc-collapsed")), OurIcon(QStringLiteral("toc-leaf")),
                             OurIcon(QStringLiteral("toc-expanded"))},
                            [this](const QModelIndex& index) { return tvlTocGetNodeImageIndex(index); });
    connect(m_tvlToc, &TreeListView::StartDrag, this, &TfrmSource::tvlTocStartDrag);
    connect(m_tvlToc, &TreeListView::DragOver, this, &TfrmSource::tvlTocDragOver);
    connect(m_tvlToc, &TreeListView::DragDrop, this, &TfrmSource::tvlTocDragDrop);
    // The Delete key deletes the entry; an open editor keeps the key for its text.
    auto* deleteKey = new QAction(m_tvlToc);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_tvlToc->addAction(deleteKey);
    connect(deleteKey, &QAction::triggered, this, &TfrmSource::btnDeleteClick);
    layout->addWidget(m_tvlToc, 1);

    // Two rows of four that stay whole: a tool bar would hide the last ones
    // in an overflow menu on a narrow window.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(0);
    const struct {
        const char* caption;
        const char* icon;
        void (TfrmSource::*handler)();
    } editButtons[] = {{"Insert", "toc-insert", &TfrmSource::btnInsertClick},
                       {"Child", "toc-child", &TfrmSource::btnChildClick},
                       {"Delete", "toc-delete", &TfrmSource::btnDeleteClick},
                       {"Clear", "toc-clear", &TfrmSource::btnClearClick},
                       {"Up", "toc-up", &TfrmSource::btnUpClick},
                       {"Down", "toc-down", &TfrmSource::btnDownClick},
                       {"Top", "toc-top", &TfrmSource::btnTopClick},
                       {"Bottom", "toc-bottom", &TfrmSource::btnBottomClick}};
    // The index gives row and column: "Down" is number 5, so 5 / 4 = 1 and 5 % 4 = 1 put it second
    // in the second row.
    for (int at = 0; at < int(std::size(editButtons)); ++at)
        buttons->addWidget(NewEditButton(QString::fromLatin1(editButtons[at].caption),
                                         QString::fromLatin1(editButtons[at].icon), editButtons[at].handler, panel),
                           at / EditButtonsPerRow, at % EditButtonsPerRow);
    layout->addLayout(buttons);
    return panel;
}

// A button named "btn" + its caption.
QToolButton* TfrmSource::NewEditButton(const QString& caption, const QString& icon, void (TfrmSource::*handler)(),
                                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btn") + caption);
    button->setText(caption);
    button->setIcon(OurIcon(icon));
    button->setIconSize({17, 17});
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each click is one step to undo, apart from what came before it.
    connect(button, &QToolButton::clicked, this, [this, handler] {
        m_history->Checkpoint();
        (this->*handler)();
        m_history->Checkpoint();
    });
    return button;
}

// Returning true keeps the event from the watched widget. The resize branches only adjust the
// columns and let the event go on, while keys and clicks are withheld when a handler here has used
// them.
bool TfrmSource::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tvlSource && event->type() == QEvent::Resize)
        tvlSourceResize();
    // The filter on the source tree is installed before NewTocPanel makes the contents tree, so
    // events can arrive while that pointer is still null.
    if (m_tvlToc && watched == m_tvlToc->viewport() && event->type() == QEvent::Resize)
        tvlTocResize();
    if (watched == m_tvlSource && event->type() == QEvent::KeyPress
        && tvlSourceKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_tvlSource->viewport() && event->type() == QEvent::MouseButtonPress)
        return tvlSourceBulkClick(static_cast<QMouseEvent*>(event));
    // The release that belongs to a press taken by tvlSourceBulkClick is withheld too, or the view
    // would get a release without its press. The exchange clears the flag, so the next ordinary
    // release passes.
    if (watched == m_tvlSource->viewport() && event->type() == QEvent::MouseButtonRelease)
        return std::exchange(m_bulkClicked, false);
    return QWidget::eventFilter(watched, event);
}

// A box of a row within a selection of several marks all of them; the view
// would first make the clicked row the whole selection.
bool TfrmSource::tvlSourceBulkClick(QMouseEvent* event)
{
    const QModelIndex index = m_tvlSource->indexAt(event->position().toPoint());
    const int column = index.column();
    // Anything other than a plain left click on a checkable Search or Include cell, inside a
    // selection of at least two rows, is left to the view. The start column is not among them,
    // because a start page is marked for one node and not for a selection.
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier
        || (column != m_sourceItems->SearchColumnIndex() && column != m_sourceItems->IncludeColumnIndex())
        || m_tvlSource->selectionModel()->selectedRows().size() < 2
        || !m_tvlSource->selectionModel()->isRowSelected(index.row(), index.parent())
        || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    // Asks the style where it draws the box within the cell. A press beside the box is not a mark,
    // and the view then selects the row as usual.
    QStyleOptionViewItem option;
    option.initFrom(m_tvlSource->viewport());
    option.rect = m_tvlSource->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (!m_tvlSource->style()
             ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_tvlSource)
             .contains(event->position().toPoint()))
        return false;
    SetMarkFromClick(SourceTreeItemModel::NodeOf(index), column);
    // The press never reaches the view, so the mark is set here directly, and the flag makes
    // eventFilter withhold the release that follows.
    m_bulkClicked = true;
    return true;
}

// The marks from the keyboard: Left and Right move between the columns
// shown, Space sets the mark of the current column.
bool TfrmSource::tvlSourceKeyPress(QKeyEvent* event)
{
    const QModelIndex current = m_tvlSource->currentIndex();
    TreeNode* node = SourceTreeItemModel::NodeOf(current);
    if (!node || event->modifiers() != Qt::NoModifier)
        return false;
    // Listed from left to right as shown, with the hidden columns left out, so neighbours in this
    // list are neighbours on the screen. Position 0 is the name, 1 to 3 are the marks, and -1
    // means some other column.
    const QList<int> columns = {m_sourceItems->SourceColumnIndex(), m_sourceItems->StartColumnIndex(),
                                m_sourceItems->SearchColumnIndex(), m_sourceItems->IncludeColumnIndex()};
    const qsizetype at = columns.indexOf(current.column());
    // Space on the name column is not used here and goes on to the view.
    if (event->key() == Qt::Key_Space && at > 0) {
        SetMarkFromClick(node, current.column());
        return true;
    }
    // Left on the name and Right on a closed folder's name open and close as usual.
    const bool right = event->key() == Qt::Key_Right;
    // The key is left to the view when there is no column to move to: Left at position 0, or Right
    // at position 3, where 3 + 1 reaches the list's size of 4. On an open folder's name, Right
    // goes to position 1.
    if ((!right && event->key() != Qt::Key_Left) || (!right && at <= 0)
        || (right
            && (at < 0 || at + 1 >= columns.size()
                || (at == 0 && node->HasChildren() && !m_tvlSource->isExpanded(current)))))
        return false;
    // NoUpdate moves the current cell without touching the selection, so several selected rows
    // stay selected and Space can then mark them all.
    m_tvlSource->selectionModel()->setCurrentIndex(current.siblingAtColumn(columns[at + (right ? 1 : -1)]),
                                                   QItemSelectionModel::NoUpdate);
    return true;
}

void TfrmSource::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmSource::FormResize()
{
    // isHidden() asks whether the panel itself was hidden. isVisible() would also be false while
    // the window is not yet shown, and the first layout would then miss the share.
    if (m_chkEnableToc->isChecked() && !m_pnlToc->isHidden())
        ShowTocHalf();
}

// In a view 600 wide with short captions, each mark gets 60 and the names get the smaller of 330
// and the roughly 420 left. In one 280 wide with captions that need 60, the marks take 180 and the
// names shrink from 154 to about 100, but never below 80.
void TfrmSource::tvlSourceResize()
{
    const double width = m_tvlSource->width();
    QHeaderView* header = m_tvlSource->header();
    // A mark column never gets narrower than its caption.
    int marks = 0;
    for (int column :
         {m_sourceItems->StartColumnIndex(), m_sourceItems->SearchColumnIndex(), m_sourceItems->IncludeColumnIndex()}) {
        // The width is read back from the header afterwards, because the header may hold a section
        // to its own limits and give another width than the one asked for.
        header->resizeSection(column, std::max(qRound(width * 0.1), header->sectionSizeHint(column)));
        marks += header->sectionSize(column);
    }
    // The names give way when the marks would not be seen whole. (The
    // viewport takes its new size only after this.)
    const QScrollBar* bar = m_tvlSource->verticalScrollBar();
    const int room = m_tvlSource->contentsRect().width() - (bar->isVisible() ? bar->width() : 0) - marks;
    header->resizeSection(m_sourceItems->SourceColumnIndex(), std::max(std::min(qRound(width * 0.55), room), 80));
}

// The titles are what the reader sees: they keep the width they need, up to
// two thirds of the view; the paths get the rest, up to what they need, and
// any room left over goes to the titles.
void TfrmSource::tvlTocResize()
{
    // With 300 pixels, titles that need 250 and paths that need 150, the titles are held to 200
    // and the paths get 100. If the titles need only 80, the paths get their full 150 and the
    // stretched title column takes the other 150.
    const int room = m_tvlToc->viewport()->width();
    const int titles = std::min(m_tvlToc->sizeHintForColumn(0), room * 2 / 3);
    const int paths = std::max(m_tvlToc->sizeHintForColumn(1), m_tvlToc->header()->sectionSizeHint(1));
    // Only the path column is sized; column 0 stretches over the rest. The lower limit counts in
    // narrow views: with 150 pixels and titles held to 100, the paths get 60 and not 50.
    m_tvlToc->header()->resizeSection(1, std::min(paths, std::max(room - titles, NarrowestPaths)));
}

// Each column is shown first because hiding one that the header already counts as hidden does
// nothing. Going through both states makes the hiding take effect after a model reset as well.
void TfrmSource::HideInnerColumns()
{
    for (int column : {m_sourceItems->RealPathColumnIndex(), m_sourceItems->IsDirColumnIndex()}) {
        m_tvlSource->setColumnHidden(column, false);
        m_tvlSource->setColumnHidden(column, true);
    }
}

// Applies the current share, whatever it is: a splitter 1000 wide with a share of 0.4 gives 600
// and 400. The splitter fits the two numbers to the room it really has, so its handle needs no
// allowance here.
void TfrmSource::ShowTocHalf()
{
    const int total = m_spl->width();
    const int toc = int(total * m_tocShare);
    m_spl->setSizes({total - toc, toc});
}

// The limits leave each side at least a tenth, so 0.95 becomes 0.9. While the contents are
// switched off, the share is only kept, and chkEnableTocClick applies it when they are switched
// on.
void TfrmSource::SetTocShare(double share)
{
    m_tocShare = std::clamp(share, 0.1, 0.9);
    FormResize();
}

void TfrmSource::chkEnableTocClick()
{
    const bool on = m_chkEnableToc->isChecked();
    // The panel is shown before the sizes are set, because a splitter gives no room to a hidden
    // child.
    m_pnlToc->setVisible(on);
    if (on)
        ShowTocHalf();
    m_chkShowToc->setEnabled(on);
    // Showing the contents at startup makes no sense without contents, so that choice is cleared
    // as well. It does not come back when the contents are switched on again.
    if (!on)
        m_chkShowToc->setChecked(false);
    m_btnAuto->setEnabled(on);
    m_cboTocWay->setEnabled(on);
}

void TfrmSource::EnableFileSettings(bool enabled)
{
    // The search covers the captions as well as the fields. Browse is the exception because it is
    // the way to get a folder, and with it the other controls.
    for (QWidget* control : m_grpSource->findChildren<QWidget*>())
        control->setEnabled(enabled || control == m_btnSourceBrowse);
    if (!enabled) {
        m_pnlToc->setVisible(false);
        m_tvlSource->collapseAll();
    }
    m_tvlSource->setEnabled(enabled);
    m_chkEnableToc->setEnabled(enabled);
}

void TfrmSource::btnSourceBrowseClick()
{
    QString folder;
    // The path check runs only after a folder was picked, and it takes in the default book file as
    // well, since LoadSourceFolder goes on to use both paths.
    const bool chosen = SelectFolder(folder, QStringLiteral("Choose The Root Folder"))
                        && TApplication::PathsFit({folder, DefaultOutputFile(folder)});
    if (chosen)
        LoadSourceFolder(folder);
    // Runs after a cancelled choice too, then on the tree as it stands; only a newly loaded folder
    // has its history dropped afterwards.
    ChooseStartPage();
    if (chosen)
        m_history->Forget();  // the start page chosen belongs to the new folder
}

// The author's marks and book file stay; a start page is chosen only when
// none is left.
void TfrmSource::btnRefreshClick()
{
    const QString folder = m_edtSource->text();
    m_sourceItems->ResetAround([&] { RefreshSourceFolder(*m_sourceTree, folder); });
    // A book file the author has chosen stays; only an empty field gets the default name for the
    // current platform.
    if (m_edtOutPut->text().isEmpty())
        m_edtOutPut->setText(BookFileName(DefaultOutputFile(folder), GetPlatform()));
    EnableFileSettings(true);
    m_tvlSource->expandAll();
    if (GetStartPage().isEmpty())
        ChooseStartPage();
    m_history->Forget();
}

// In contrast to a refresh, the book file field is always replaced here, because the old name
// belongs to the old folder. The fields are set before the tree is read.
void TfrmSource::LoadSourceFolder(const QString& folder)
{
    m_edtSource->setText(folder);
    m_edtOutPut->setText(BookFileName(DefaultOutputFile(folder), GetPlatform()));
    // The namespace is needed: inside the class the plain name finds this method and hides the
    // function that fills the tree. The other short wrappers on this page use it for the same
    // reason.
    m_sourceItems->ResetAround([&] { pw::LoadSourceFolder(*m_sourceTree, folder); });
    EnableFileSettings(true);
    m_tvlSource->expandAll();
    // The recorded steps belong to the tree that has just been replaced and have no meaning in the
    // new one.
    m_history->Forget();
}

void TfrmSource::btnOutPutClick()
{
    QFileDialog dialog(window());
    dialog.setObjectName(QStringLiteral("dlgSaveOutPut"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.exe"));
    dialog.setDefaultSuffix(QStringLiteral("exe"));
    dialog.setDirectory(QFileInfo(m_edtOutPut->text()).absolutePath());
    dialog.selectFile(m_edtOutPut->text());
    // The field changes only if the dialog is accepted and the path passes the check; otherwise
    // the earlier name stays.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
        && TApplication::PathsFit({dialog.selectedFiles().first()}))
        m_edtOutPut->setText(dialog.selectedFiles().first());
}

// The secret key file made by `pwbook key new`; the compile reads and checks it.
void TfrmSource::btnSigningKeyClick()
{
    QFileDialog dialog(window());
    dialog.setObjectName(QStringLiteral("dlgSigningKey"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Secret key files (*.pwkey);;All files (*)"));
    // Starts the dialog at the key already chosen, so a change of key begins in its folder.
    if (!m_edtSigningKey->text().isEmpty())
        dialog.selectFile(m_edtSigningKey->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_edtSigningKey->setText(dialog.selectedFiles().first());
}

QString TfrmSource::GetSigningKeyFile() const
{
    // An empty text means that the book is not signed.
    return m_edtSigningKey->text();
}

void TfrmSource::SetSigningKeyFile(const QString& path)
{
    m_edtSigningKey->setText(path);
}

void TfrmSource::btnCompileClick()
{
    // The page does not compile anything itself; it announces the wish and leaves the work to
    // whoever is connected.
    emit OnCompile(m_btnCompile);
}

void TfrmSource::tvlSourceClick(const QModelIndex& index)
{
    // The two checkpoints close off what came before and what happens here, so this mark is undone
    // by itself. Clicks on the Search and Include boxes do not come this way but through
    // SetMarkFromClick.
    m_history->Checkpoint();
    if (index.column() == m_sourceItems->StartColumnIndex())
        MarkStartPage(*m_sourceTree, SourceTreeItemModel::NodeOf(index));
    m_history->Checkpoint();
}

void TfrmSource::IncludePropertiesEditValueChanged(TreeNode* node)
{
    ToggleInclude(*m_sourceTree, node);
}

// selectedRows() gives one index for each selected row and not one for each cell, so a row is
// passed on once even though several of its columns are selected.
std::vector<TreeNode*> TfrmSource::SelectedFiles() const
{
    std::vector<TreeNode*> nodes;
    for (const QModelIndex& row : m_tvlSource->selectionModel()->selectedRows())
        nodes.push_back(SourceTreeItemModel::NodeOf(row));
    return FilesReached(*m_sourceTree, nodes);
}

// Clicks on a box, clicks within a selection and the Space key all end here, which gives them the
// same rules and makes each of them one step to undo.
void TfrmSource::SetMarkFromClick(TreeNode* node, int column)
{
    m_history->Checkpoint();
    // The start page is set for the clicked node alone, even when it lies in a selection of
    // several rows.
    if (column == m_sourceItems->StartColumnIndex()) {
        MarkStartPage(*m_sourceTree, node);
        m_history->Checkpoint();
        return;
    }
    // A box outside the selection is a mark of its own row.
    std::vector<TreeNode*> files = m_tvlSource->selectionModel()->isRowSelected(m_sourceItems->IndexOf(node).row(),
                                                                                m_sourceItems->IndexOf(node).parent())
                                       ? SelectedFiles()
                                       : FilesReached(*m_sourceTree, {node});
    const QString& mark = m_sourceTree->Columns()[column];
    // A mixed group is first made whole: with two of three files marked, a click marks all three,
    // and the next click clears all three. Only a group that is fully marked is cleared.
    SetMarks(*m_sourceTree, files, mark, CountMarks(files, mark) != MarkCount::All);
    m_history->Checkpoint();
}

void TfrmSource::Undo()
{
    // A title still open for typing is closed first, so its text is part of the contents before
    // the step back is taken and no editor stays open over a row that may vanish.
    CommitEdits();
    m_history->Undo();
}

void TfrmSource::Redo()
{
    CommitEdits();
    m_history->Redo();
}

void TfrmSource::ChooseStartPage()
{
    pw::ChooseStartPage(*m_sourceTree);
}

QString TfrmSource::GetStartPage() const
{
    return pw::GetStartPage(*m_sourceTree, m_edtSource->text());
}

QStringList TfrmSource::GetIncludeList() const
{
    return pw::GetIncludeList(*m_sourceTree);
}

QStringList TfrmSource::GetSearchList() const
{
    return pw::GetSearchList(*m_sourceTree);
}

// Platform, contents order and signing key are not part of this record; they have getters of their
// own, and a caller that saves the page has to ask for them as well.
TSourceInfo TfrmSource::GetSourceInfo() const
{
    TSourceInfo info;
    info.SetSourceFolder(m_edtSource->text());
    info.SetStartFile(GetStartPage());
    info.SetOutputFile(m_edtOutPut->text());
    // With no item selected the index is -1 and the level falls back to 0, the same value as
    // "None".
    const int item = m_cboCompress->currentIndex();
    info.SetCompressLevel(item >= 0 && item < int(std::size(ItemLevels)) ? ItemLevels[item] : 0);
    info.SetShowToc(m_chkShowToc->isChecked());
    info.SetEnableToc(m_chkEnableToc->isChecked());
    return info;
}

BookPlatform TfrmSource::GetPlatform() const
{
    // Any index other than 1, including -1 for no selection, counts as Linux.
    return m_cboPlatform->currentIndex() == 1 ? BookPlatform::Windows : BookPlatform::Linux;
}

void TfrmSource::SetPlatform(BookPlatform platform)
{
    m_cboPlatform->setCurrentIndex(platform == BookPlatform::Windows ? 1 : 0);
}

TocOrder TfrmSource::GetTocOrder() const
{
    // Any index other than 1 counts as by folders, the first way.
    return m_cboTocWay->currentIndex() == 1 ? TocOrder::ByLinks : TocOrder::ByFolders;
}

void TfrmSource::SetTocOrder(TocOrder order)
{
    m_cboTocWay->setCurrentIndex(order == TocOrder::ByLinks ? 1 : 0);
}

// SetPlatform leaves the file name alone, so this has to be called for the name to follow a change
// of platform.
void TfrmSource::NameBookForPlatform()
{
    m_edtOutPut->setText(BookFileName(m_edtOutPut->text(), GetPlatform()));
}

void TfrmSource::SetSourceInfo(const TSourceInfo& info)
{
    m_edtSource->setText(info.SourceFolder());
    m_edtOutPut->setText(info.OutputFile());
    // The reverse of the lookup in GetSourceInfo: level 2 is found at position 0 and selects the
    // first item. A level that is not in the table leaves the present choice as it is.
    const auto item = std::find(std::begin(ItemLevels), std::end(ItemLevels), info.CompressLevel());
    if (item != std::end(ItemLevels))
        m_cboCompress->setCurrentIndex(int(item - std::begin(ItemLevels)));
    m_chkShowToc->setChecked(info.ShowToc());
    m_chkEnableToc->setChecked(info.EnableToc());
    // setChecked sends its signal only when the state changes, so the direct call covers the case
    // where it stays the same. It also clears "Show TOC at Startup" when the contents are off,
    // whatever was stored.
    chkEnableTocClick();
    // An empty folder does not switch the controls off; that is done by ResetSourcePage.
    if (!m_edtSource->text().isEmpty())
        EnableFileSettings(true);
}

QByteArray TfrmSource::GetSourceTreeStream() const
{
    // A tree without nodes is stored as no bytes at all, and LoadSourceTree reads that as an order
    // to clear the tree.
    return m_sourceTree->NodeCount() ? WriteTreeStream(*m_sourceTree) : QByteArray();
}

void TfrmSource::LoadSourceTree(const QByteArray& stream)
{
    if (stream.isEmpty())
        m_sourceTree->Clear();
    else
        ReadTreeStream(stream, *m_sourceTree);
    // The whole tree is shown open after loading, since the stream is read into the tree and not
    // into the view that keeps the open folders.
    m_tvlSource->expandAll();
    m_history->Forget();
}

QByteArray TfrmSource::GetTocTreeStream() const
{
    return m_tocTree->NodeCount() ? WriteTreeStream(*m_tocTree) : QByteArray();
}

// An empty stream leaves the contents without even a top entry; DropSourceFile allows for this and
// makes one when it is needed.
void TfrmSource::LoadTocTree(const QByteArray& stream)
{
    if (stream.isEmpty())
        m_tocTree->Clear();
    else
        ReadTreeStream(stream, *m_tocTree);
    m_tvlToc->expandAll();
    m_history->Forget();
}

void TfrmSource::AddTocRoot()
{
    pw::AddTocRoot(*m_tocTree);
}

// Item 0 of the three lists stands for the default compression, Linux and contents by folders. The
// history is dropped at the end because clearing the contents is itself a change to a watched
// tree.
void TfrmSource::ResetSourcePage()
{
    m_edtSource->clear();
    m_edtOutPut->clear();
    m_cboCompress->setCurrentIndex(0);
    m_cboPlatform->setCurrentIndex(0);
    m_cboTocWay->setCurrentIndex(0);
    m_edtSigningKey->clear();
    btnClearClick();
    EnableFileSettings(false);
    m_history->Forget();
}

// May be null, as when no entry is current; btnDeleteClick and tvlTocStartDrag test for that.
TreeNode* TfrmSource::FocusedEntry() const
{
    return TocItemModel::NodeOf(m_tvlToc->currentIndex());
}

bool TfrmSource::tvlTocEditing(const QModelIndex& index) const
{
    return TocCellEditable(*m_tocTree, TocItemModel::NodeOf(index), index.column());
}

int TfrmSource::tvlTocGetNodeImageIndex(const QModelIndex& index) const
{
    const TreeNode* entry = TocItemModel::NodeOf(index);
    if (!entry || !entry->HasChildren())
        return 1;
    // Whether an entry is open is kept for its first column, so a question about the path column
    // has to be turned to that one first.
    return m_tvlToc->isExpanded(index.siblingAtColumn(0)) ? 2 : 0;
}

void TfrmSource::CommitEdits()
{
    m_tvlToc->CommitEdit();
}

// The new entry is selected with its title open for typing.
void TfrmSource::EditNewEntry(TreeNode* entry)
{
    const QModelIndex index = m_tocItems->IndexOf(entry);
    // The editor opens over the cell, so the row is brought into view first. Making it current
    // means that the next button pressed acts on the new entry.
    m_tvlToc->scrollTo(index);
    m_tvlToc->setCurrentIndex(index);
    m_tvlToc->edit(index);
}

void TfrmSource::btnInsertClick()
{
    // An open editor is closed with its text kept before the tree gets a new row and the focus
    // moves. The focused entry is read after that.
    CommitEdits();
    EditNewEntry(TocInsert(*m_tocTree, FocusedEntry()));
}

void TfrmSource::btnChildClick()
{
    CommitEdits();
    // Kept in a variable because the parent is needed again after the call, to open it.
    TreeNode* focused = FocusedEntry();
    // A null result means that no child was made, and then nothing is opened or edited.
    if (TreeNode* entry = TocAddChild(*m_tocTree, focused)) {
        // Without this the new child would lie inside a closed parent, where its row and its
        // editor cannot be seen.
        m_tvlToc->expand(m_tocItems->IndexOf(focused));
        EditNewEntry(entry);
    }
}

void TfrmSource::btnDeleteClick()
{
    TreeNode* focused = FocusedEntry();
    // The top entry, at level 0, holds all the others and cannot be deleted.
    if (!focused || focused->Level() == 0)
        return;
    // The typed text is dropped and not kept, as its entry is about to go. The editor has to close
    // while its row still exists.
    m_tvlToc->CancelEdit();
    TocDelete(*m_tocTree, focused);
}

void TfrmSource::btnClearClick()
{
    TocClear(*m_tocTree);
}

void TfrmSource::btnUpClick()
{
    TocMoveUp(*m_tocTree, FocusedEntry());
}

void TfrmSource::btnDownClick()
{
    TocMoveDown(*m_tocTree, FocusedEntry());
}

void TfrmSource::btnTopClick()
{
    TocMoveTop(*m_tocTree, FocusedEntry());
}

void TfrmSource::btnBottomClick()
{
    TocMoveBottom(*m_tocTree, FocusedEntry());
}

// The contents are built aside and replace the tree only when the run ends:
// a cancel leaves the author's entries as they were. Pages that cannot be
// read are left out, and named.
void TfrmSource::btnAutoClick()
{
    try {
        const TocWay way = GetTocOrder() == TocOrder::ByLinks ? TocWay::ByLinks : TocWay::ByFolders;
        QStringList skipped;
        const std::unique_ptr<TreeModel> toc = RunAutoToc(window(), *m_sourceTree, m_edtSource->text(), TocRoutine(way),
                                                          &skipped);
        // No tree means that the run was cancelled, and the contents have not been touched up to
        // here.
        if (!toc)
            return;
        // The result is copied through a stream into the existing tree and does not take its
        // place, because the item model, and through it the view and the history, refer to that
        // one object.
        ReadTreeStream(WriteTreeStream(*toc), *m_tocTree);
        m_tvlToc->expandAll();
        if (!skipped.isEmpty()) {
            // With 12 pages left out, the text says "12 pages" and names the first ten, while the
            // details list all 12. This keeps the box to a readable height.
            QMessageBox box(QMessageBox::Warning, AppInfo().ProductName,
                            QStringLiteral("Auto TOC left out %1 it cannot read:\n\n%2")
                                .arg(skipped.size() == 1 ? QStringLiteral("one page")
                                                         : QStringLiteral("%1 pages").arg(skipped.size()),
                                     skipped.mid(0, ShownSkippedPages).join(u'\n')),
                            QMessageBox::Ok, window());
            box.setObjectName(QStringLiteral("dlgAutoTocSkipped"));
            box.setDetailedText(skipped.join(u'\n'));
            box.exec();
        }
    } catch (const std::exception& failure) {
        // The handler is called from Qt's event loop, which exceptions must not pass through, so a
        // failure ends here as a message.
        ShowFailure(failure);
    }
}

// Files and empty folders can be dragged; a folder with contents cannot.
void TfrmSource::tvlSourceStartDrag()
{
    const TreeNode* node = SourceTreeItemModel::NodeOf(m_tvlSource->currentIndex());
    // A copy, because the file stays in the source tree and the contents only gain an entry for
    // it.
    if (node && !node->HasChildren())
        StartTreeDrag(m_tvlSource, Qt::CopyAction);
}

// Every entry below the top one can be dragged onto another entry; it
// becomes that entry's last child.
void TfrmSource::tvlTocStartDrag()
{
    const TreeNode* entry = FocusedEntry();
    if (!entry || entry->Level() == 0)
        return;
    // A persistent index follows its row when rows move, so it still points at the entry when the
    // drop is handled. It is taken at the first column, which stands for the whole entry.
    m_draggedEntry = m_tvlToc->currentIndex().siblingAtColumn(0);
    StartTreeDrag(m_tvlToc, Qt::MoveAction);
    // The drop has been handled inside the call above. Emptying the index keeps a later drop from
    // moving this entry again.
    m_draggedEntry = QPersistentModelIndex();
}

bool TfrmSource::DropAllowed(const QString& origin, QPoint at) const
{
    // The point is measured from the viewport, which begins below the captions, so it is first
    // turned into a point of the whole view. If the viewport starts 20 pixels down, a pointer 3
    // pixels into it is at 23 and is refused.
    if (m_tvlToc->viewport()->mapTo(m_tvlToc, at).y() < CaptionHeight)
        return false;
    const TreeNode* target = TocItemModel::NodeOf(m_tvlToc->indexAt(at));
    if (!target)
        return false;
    if (origin == FileTreeName) {
        // The drag data holds only the tree's name, so the file is taken from the current row of
        // the source tree, the same one tvlSourceStartDrag looked at. The node at position 0, the
        // first of the tree, is not accepted.
        const TreeNode* file = SourceTreeItemModel::NodeOf(m_tvlSource->currentIndex());
        return file && file->FlatPosition() != 0;
    }
    const TreeNode* dragged = TocItemModel::NodeOf(m_draggedEntry);
    // An entry may go neither onto itself nor below itself. A drag from anywhere else has another
    // name and is refused here.
    return origin == TocTreeName && dragged && !IsWithin(target, dragged);
}

void TfrmSource::tvlTocDragOver(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    bool allowed = false;
    // This is asked again and again while the pointer moves, so a failure counts as a refusal and
    // brings up no message.
    try {
        allowed = DropAllowed(DragOrigin(event->mimeData()), at);
    } catch (const std::exception&) {}
    if (!allowed)
        return event->ignore();
    // The focus follows the pointer, so the author sees where the drop lands.
    m_tvlToc->setCurrentIndex(m_tvlToc->indexAt(at));
    event->acceptProposedAction();
}

void TfrmSource::tvlTocDragDrop(QDropEvent* event)
{
    const QString origin = DragOrigin(event->mimeData());
    // The target may be null: DropSourceFile then takes the top entry, while MoveDraggedEntry does
    // nothing. DropAllowed is not asked again here, so both methods make their own checks.
    TreeNode* target = TocItemModel::NodeOf(m_tvlToc->indexAt(event->position().toPoint()));
    try {
        if (origin == FileTreeName)
            DropSourceFile(target);
        else if (origin == TocTreeName)
            MoveDraggedEntry(target);
        else
            return event->ignore();
        event->acceptProposedAction();
    } catch (const std::exception& failure) {
        // The drop is refused before the message appears, because the message may hold up this
        // handler until the author has answered it.
        event->ignore();
        ShowFailure(failure);
    }
}

// The new entry becomes the target's last child (the top entry's without a
// target); a page that cannot be read leaves it there, titled empty.
void TfrmSource::DropSourceFile(TreeNode* target)
{
    const TreeNode* file = SourceTreeItemModel::NodeOf(m_tvlSource->currentIndex());
    if (!file)
        return;
    // An empty contents tree, as left by loading an empty stream, gets its top entry first, so the
    // new entry has a parent.
    if (!target)
        target = m_tocTree->NodeCount() ? m_tocTree->NodeAt(0) : pw::AddTocRoot(*m_tocTree);
    // Still valid after the drop, because the new row is added below the target and moves neither
    // the target nor the rows above it.
    const QModelIndex where = m_tocItems->IndexOf(target);
    try {
        TocDropFile(*m_tocTree, target, file->Cell(SourceColumn::RealPath).Text(),
                    file->Cell(SourceColumn::Source).Text(), m_edtSource->text());
    } catch (...) {
        // The entry remains even though its page could not be read, so the target is opened to
        // show it. The exception then goes on to tvlTocDragDrop, which reports it.
        m_tvlToc->expandRecursively(where);
        throw;
    }
    m_tvlToc->expandRecursively(where);
}

void TfrmSource::MoveDraggedEntry(TreeNode* target)
{
    TreeNode* dragged = TocItemModel::NodeOf(m_draggedEntry);
    // The check for the dragged entry's own branch is repeated here, since the move itself would
    // otherwise hang the entry below itself.
    if (!dragged || !target || IsWithin(target, dragged))
        return;
    m_tocTree->Move(dragged, target, target->ChildCount());
    // Both indexes are asked for after the move, as the rows may have changed. The target is
    // opened first, so the moved entry can be seen when it becomes current.
    m_tvlToc->expand(m_tocItems->IndexOf(target));
    m_tvlToc->setCurrentIndex(m_tocItems->IndexOf(dragged));
}

}  // namespace pw
