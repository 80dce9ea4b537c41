// The basic settings page over the source tree of the core.
#include "ui/FrmSource.h"

#include "compile/SourceMarks.h"
#include "compile/SourceTree.h"
#include "project/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeStream.h"
#include "ui/PageLook.h"
#include "ui/ScreenKit.h"
#include "ui/SourceTreeItemModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace pw {

namespace {

// Compression level byte of each item of "Compression Level", in item order.
constexpr quint8 ItemLevels[] = {2, 0, 1, 3};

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

}  // namespace

TfrmSource::TfrmSource(QWidget* parent)
    : QWidget(parent), m_sourceTree(NewSourceTree()), m_tocTree(NewTocTree())
{
    setObjectName(QStringLiteral("frmSource"));
    m_sourceItems = new SourceTreeItemModel(*m_sourceTree, this);
    connect(m_sourceItems, &SourceTreeItemModel::IncludeToggled, this, &TfrmSource::IncludePropertiesEditValueChanged);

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
    chkEnableTocClick();
    EnableFileSettings(false);
}

TfrmSource::~TfrmSource() = default;

QGroupBox* TfrmSource::NewFileSettings()
{
    auto* group = new QGroupBox(QStringLiteral("File Settings"), this);
    group->setObjectName(QStringLiteral("grpSource"));
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    grid->addWidget(NewCaption(QStringLiteral("lblSource"), QStringLiteral("Source Folder"), group), 0, 0);
    grid->addWidget(m_edtSource = NewPathField(QStringLiteral("edtSource"), group), 0, 1);
    grid->addWidget(m_btnRefresh = NewButton(QStringLiteral("btnRefresh"), QStringLiteral("Refresh"), group), 0, 2);
    grid->addWidget(m_btnSourceBrowse = NewButton(QStringLiteral("btnSourceBrowse"), QStringLiteral("Browse"), group), 0, 3);
    grid->addWidget(NewCaption(QStringLiteral("lblOutPut"), QStringLiteral("eBook File Name"), group), 1, 0);
    grid->addWidget(m_edtOutPut = NewPathField(QStringLiteral("edtOutPut"), group), 1, 1, 1, 2);
    grid->addWidget(m_btnOutPut = NewButton(QStringLiteral("btnOutPut"), QStringLiteral("Browse"), group), 1, 3);
    grid->addWidget(NewCaption(QStringLiteral("lblCompress"), QStringLiteral("Compression Level"), group), 2, 0);
    m_cboCompress = new QComboBox(group);
    m_cboCompress->setObjectName(QStringLiteral("cboCompress"));
    m_cboCompress->addItems({"Default(Recommended)", "None", "Fastest", "Smallest"});
    grid->addWidget(m_cboCompress, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_btnCompile = NewButton(QStringLiteral("btnCompile"), QStringLiteral("Compile"), group), 2, 3);
    m_btnRefresh->setIcon(OurIcon(QStringLiteral("refresh"), QStringLiteral("view-refresh")));
    m_btnSourceBrowse->setIcon(OurIcon(QStringLiteral("open")));
    m_btnOutPut->setIcon(OurIcon(QStringLiteral("save")));
    m_btnCompile->setIcon(OurIcon(QStringLiteral("compile")));
    BoldCaption(group);

    connect(m_btnSourceBrowse, &QPushButton::clicked, this, &TfrmSource::btnSourceBrowseClick);
    connect(m_btnRefresh, &QPushButton::clicked, this, &TfrmSource::btnRefreshClick);
    connect(m_btnOutPut, &QPushButton::clicked, this, &TfrmSource::btnOutPutClick);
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
    m_tvlSource = new QTreeView(left);
    m_tvlSource->setObjectName(QStringLiteral("tvlSource"));
    m_tvlSource->setModel(m_sourceItems);
    m_tvlSource->setUniformRowHeights(true);
    m_tvlSource->setAlternatingRowColors(true);
    m_tvlSource->setSortingEnabled(false);
    m_tvlSource->setDragEnabled(true);
    HideInnerColumns();
    // A reset gives the header fresh sections: hide and size them again.
    connect(m_sourceItems, &QAbstractItemModel::modelReset, this, [this] {
        HideInnerColumns();
        tvlSourceResize();
    });
    m_tvlSource->header()->setSectionsMovable(false);
    m_tvlSource->header()->setStretchLastSection(false);
    m_tvlSource->setMinimumSize(280, 160);
    m_tvlSource->installEventFilter(this);
    connect(m_tvlSource, &QTreeView::clicked, this, &TfrmSource::tvlSourceClick);
    leftLayout->addWidget(m_tvlSource, 1);

    auto* switches = new QGridLayout;
    QFont bold = font();
    bold.setBold(true);
    m_chkEnableToc = new QCheckBox(QStringLiteral("Enable Table Of Content"), left);
    m_chkEnableToc->setObjectName(QStringLiteral("chkEnableToc"));
    m_chkEnableToc->setFont(bold);
    m_chkShowToc = new QCheckBox(QStringLiteral("Show TOC at Startup"), left);
    m_chkShowToc->setObjectName(QStringLiteral("chkShowToc"));
    m_chkShowToc->setFont(bold);
    m_btnAuto = NewButton(QStringLiteral("btnAuto"), QStringLiteral("Auto TOC"), left);
    switches->addWidget(m_chkEnableToc, 0, 0);
    switches->addWidget(m_chkShowToc, 1, 0);
    switches->addWidget(m_btnAuto, 0, 2, 2, 1, Qt::AlignVCenter);
    switches->setColumnStretch(1, 1);
    leftLayout->addLayout(switches);
    connect(m_chkEnableToc, &QCheckBox::toggled, this, &TfrmSource::chkEnableTocClick);

    // The table of contents editor lives here; it is shown while the
    // contents are switched on.
    m_pnlToc = new QWidget(m_spl);
    m_pnlToc->setObjectName(QStringLiteral("pnlToc"));
    m_pnlToc->setMinimumWidth(200);
    new QVBoxLayout(m_pnlToc);
    return panel;
}

bool TfrmSource::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tvlSource && event->type() == QEvent::Resize)
        tvlSourceResize();
    return QWidget::eventFilter(watched, event);
}

void TfrmSource::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_chkEnableToc->isChecked() && !m_pnlToc->isHidden())
        ShowTocHalf();
}

void TfrmSource::tvlSourceResize()
{
    const double width = m_tvlSource->width();
    QHeaderView* header = m_tvlSource->header();
    header->resizeSection(m_sourceItems->SourceColumnIndex(), qRound(width * 0.55));
    // A mark column never gets narrower than its caption.
    for (int column : {m_sourceItems->StartColumnIndex(), m_sourceItems->SearchColumnIndex(),
                       m_sourceItems->IncludeColumnIndex()})
        header->resizeSection(column, std::max(qRound(width * 0.1), header->sectionSizeHint(column)));
}

void TfrmSource::HideInnerColumns()
{
    for (int column : {m_sourceItems->RealPathColumnIndex(), m_sourceItems->IsDirColumnIndex()}) {
        m_tvlSource->setColumnHidden(column, false);
        m_tvlSource->setColumnHidden(column, true);
    }
}

void TfrmSource::ShowTocHalf()
{
    const int total = m_spl->width();
    m_spl->setSizes({total - total / 2, total / 2});
}

void TfrmSource::chkEnableTocClick()
{
    const bool on = m_chkEnableToc->isChecked();
    m_pnlToc->setVisible(on);
    if (on)
        ShowTocHalf();
    m_chkShowToc->setEnabled(on);
    if (!on)
        m_chkShowToc->setChecked(false);
    m_btnAuto->setEnabled(on);
}

void TfrmSource::EnableFileSettings(bool enabled)
{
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
    if (SelectFolder(folder, QStringLiteral("Choose The Root Folder")))
        LoadSourceFolder(folder);
    ChooseStartPage();
}

void TfrmSource::btnRefreshClick()
{
    LoadSourceFolder(m_edtSource->text());
    ChooseStartPage();
}

void TfrmSource::LoadSourceFolder(const QString& folder)
{
    m_edtSource->setText(folder);
    m_edtOutPut->setText(DefaultOutputFile(folder));
    m_sourceItems->ResetAround([&] { pw::LoadSourceFolder(*m_sourceTree, folder); });
    EnableFileSettings(true);
    m_tvlSource->expandAll();
}

void TfrmSource::btnOutPutClick()
{
    QFileDialog dialog(window());
    dialog.setObjectName(QStringLiteral("dlgSaveOutPut"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.exe"));
    dialog.setDefaultSuffix(QStringLiteral("exe"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_edtOutPut->setText(dialog.selectedFiles().first());
}

void TfrmSource::btnCompileClick()
{
    emit OnCompile(m_btnCompile);
}

void TfrmSource::tvlSourceClick(const QModelIndex& index)
{
    if (index.column() == m_sourceItems->StartColumnIndex())
        MarkStartPage(*m_sourceTree, SourceTreeItemModel::NodeOf(index));
}

void TfrmSource::IncludePropertiesEditValueChanged(TreeNode* node)
{
    ToggleInclude(*m_sourceTree, node);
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

TSourceInfo TfrmSource::GetSourceInfo() const
{
    TSourceInfo info;
    info.SetSourceFolder(m_edtSource->text());
    info.SetStartFile(GetStartPage());
    info.SetOutputFile(m_edtOutPut->text());
    const int item = m_cboCompress->currentIndex();
    info.SetCompressLevel(item >= 0 && item < int(std::size(ItemLevels)) ? ItemLevels[item] : 0);
    info.SetShowToc(m_chkShowToc->isChecked());
    info.SetEnableToc(m_chkEnableToc->isChecked());
    return info;
}

void TfrmSource::SetSourceInfo(const TSourceInfo& info)
{
    m_edtSource->setText(info.SourceFolder());
    m_edtOutPut->setText(info.OutputFile());
    const auto item = std::find(std::begin(ItemLevels), std::end(ItemLevels), info.CompressLevel());
    if (item != std::end(ItemLevels))
        m_cboCompress->setCurrentIndex(int(item - std::begin(ItemLevels)));
    m_chkShowToc->setChecked(info.ShowToc());
    m_chkEnableToc->setChecked(info.EnableToc());
    chkEnableTocClick();
    if (!m_edtSource->text().isEmpty())
        EnableFileSettings(true);
}

QByteArray TfrmSource::GetSourceTreeStream() const
{
    return m_sourceTree->NodeCount() ? WriteTreeStream(*m_sourceTree) : QByteArray();
}

void TfrmSource::LoadSourceTree(const QByteArray& stream)
{
    if (stream.isEmpty())
        m_sourceTree->Clear();
    else
        ReadTreeStream(stream, *m_sourceTree);
    m_tvlSource->expandAll();
}

QByteArray TfrmSource::GetTocTreeStream() const
{
    return m_tocTree->NodeCount() ? WriteTreeStream(*m_tocTree) : QByteArray();
}

void TfrmSource::LoadTocTree(const QByteArray& stream)
{
    if (stream.isEmpty())
        m_tocTree->Clear();
    else
        ReadTreeStream(stream, *m_tocTree);
}

void TfrmSource::AddTocRoot()
{
    TreeNode* root = m_tocTree->AddChild(nullptr);
    m_tocTree->SetCell(root, TocColumn::Toc, QStringLiteral("eBook"));
}

void TfrmSource::btnClearClick()
{
    m_tocTree->Clear();
    AddTocRoot();
}

void TfrmSource::ResetSourcePage()
{
    m_edtSource->clear();
    m_edtOutPut->clear();
    m_cboCompress->setCurrentIndex(0);
    btnClearClick();
    EnableFileSettings(false);
}

}  // namespace pw
