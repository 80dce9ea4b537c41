// TfrmSource: the basic settings page: source folder, book file, compression,
// the file tree with its marks, and the table of contents editor beside it.
#pragma once

#include "container/SettingsImage.h"
#include "container/SettingsRecords.h"

#include <QPersistentModelIndex>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QKeySequence;
class QMouseEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolButton;

namespace pw {

class SourceTreeItemModel;
class TreeHistory;
class TocItemModel;
class TreeListView;
class TreeModel;
class TreeNode;

// The page is the project's source settings: there is no other copy. Its
// controls are named as the components ("edtSource", "tvlSource", ...).
// GUI thread only.
class TfrmSource final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSource(QWidget* parent = nullptr);
    ~TfrmSource() override;

    TreeModel& SourceTree() const { return *m_sourceTree; }
    SourceTreeItemModel& SourceItems() const { return *m_sourceItems; }
    TreeModel& TocTree() const { return *m_tocTree; }
    TocItemModel& TocItems() const { return *m_tocItems; }

    // The SourceInfo record as the page shows it, start page included.
    TSourceInfo GetSourceInfo() const;
    // Shows the record (its start page aside: the tree carries that) and
    // enables the file settings when it names a source folder.
    void SetSourceInfo(const TSourceInfo& info);
    // The system the book is made for.
    BookPlatform GetPlatform() const;
    void SetPlatform(BookPlatform platform);
    // How "Auto TOC" orders the contents ("cboTocWay"), kept in the project.
    TocOrder GetTocOrder() const;
    void SetTocOrder(TocOrder order);
    // Gives the book file the name its platform needs (".exe" for Windows).
    void NameBookForPlatform();
    // The secret key file the book is signed with; empty: not signed.
    QString GetSigningKeyFile() const;
    void SetSigningKeyFile(const QString& path);
    // The file tree's stream; empty when the tree has no node.
    QByteArray GetSourceTreeStream() const;
    // Replaces the file tree by the stream's; an empty stream empties it.
    // Throws Error on a damaged stream, the tree unchanged.
    void LoadSourceTree(const QByteArray& stream);
    // The contents tree's stream, and replacing the tree by one (an empty
    // stream empties it). Throws Error on a damaged stream, the tree unchanged.
    QByteArray GetTocTreeStream() const;
    void LoadTocTree(const QByteArray& stream);

    QStringList GetIncludeList() const;
    QStringList GetSearchList() const;
    QString GetStartPage() const;
    void ChooseStartPage();
    // Scans `folder` (ending in "/") into the tree and suggests the book file.
    void LoadSourceFolder(const QString& folder);
    // The empty state of a new project: no folder, default compression,
    // contents cleared, file settings disabled.
    void ResetSourcePage();
    void EnableFileSettings(bool enabled);
    // Adds the top entry "eBook" of the table of contents.
    void AddTocRoot();
    // The share of the trees' width the contents take while they are on.
    double TocShare() const { return m_tocShare; }
    void SetTocShare(double share);
    // Puts what is typed in an open cell editor into its tree; call before
    // reading the trees.
    void CommitEdits();
    // Undo and Redo, enabled while there is a step to take, for the window's
    // Edit menu; their keys work while the keyboard is on this page.
    QList<QAction*> EditActions() const { return {m_actUndo, m_actRedo}; }

    // Whether the contents tree may open an editor on the cell.
    bool tvlTocEditing(const QModelIndex& index) const;
    // The contents entry's picture: 1 without children, else 2 while it is
    // expanded and 0 while it is collapsed.
    int tvlTocGetNodeImageIndex(const QModelIndex& index) const;

signals:
    // The "Compile" button asks for a compile.
    void OnCompile(QObject* sender);

public slots:
    void btnSourceBrowseClick();
    void btnRefreshClick();
    void btnOutPutClick();
    void btnSigningKeyClick();
    void btnCompileClick();
    void chkEnableTocClick();
    void FormResize();
    void tvlSourceClick(const QModelIndex& index);
    void IncludePropertiesEditValueChanged(pw::TreeNode* node);
    // A "Search" or "Include" box clicked, or Space on a mark: the mark is
    // set on every file the selection reaches (the files below a folder),
    // or cleared when all of them carry it already. "Start" marks the node.
    void SetMarkFromClick(pw::TreeNode* node, int column);
    // Undo and redo of the contents and of the marks (Ctrl+Z, Ctrl+Shift+Z).
    void Undo();
    void Redo();

    // The contents editor's buttons, acting on the focused entry. Errors are
    // shown in the application's error box.
    void btnAutoClick();
    void btnInsertClick();
    void btnChildClick();
    void btnDeleteClick();
    void btnClearClick();
    void btnUpClick();
    void btnDownClick();
    void btnTopClick();
    void btnBottomClick();

    // Dragging files from the file tree and entries within the contents tree.
    void tvlSourceStartDrag();
    void tvlTocStartDrag();
    void tvlTocDragOver(QDragMoveEvent* event);
    void tvlTocDragDrop(QDropEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* NewFileSettings();
    QWidget* NewTreePanel();
    QWidget* NewTocPanel(QWidget* parent);
    QToolButton* NewEditButton(const QString& caption, const QString& icon, void (TfrmSource::*handler)(),
                               QWidget* parent);
    QAction* NewEditAction(const char* name, const QString& text, const QKeySequence& keys,
                           void (TfrmSource::*handler)());
    TreeNode* FocusedEntry() const;
    bool tvlSourceKeyPress(QKeyEvent* event);
    bool tvlSourceBulkClick(QMouseEvent* event);
    std::vector<TreeNode*> SelectedFiles() const;
    void EditNewEntry(TreeNode* entry);
    bool DropAllowed(const QString& origin, QPoint at) const;
    void DropSourceFile(TreeNode* target);
    void MoveDraggedEntry(TreeNode* target);
    void tvlSourceResize();
    void tvlTocResize();
    void HideInnerColumns();
    void ShowTocHalf();

    std::unique_ptr<TreeModel> m_sourceTree, m_tocTree;
    SourceTreeItemModel* m_sourceItems = nullptr;
    TreeHistory* m_history = nullptr;
    QAction *m_actUndo = nullptr, *m_actRedo = nullptr;
    TocItemModel* m_tocItems = nullptr;
    QPersistentModelIndex m_draggedEntry;  // the contents entry being dragged
    bool m_bulkClicked = false;  // the release of a bulk click is the click's too
    double m_tocShare = 0.5;  // as the author last dragged the splitter
    QGroupBox* m_grpSource = nullptr;
    QLineEdit *m_edtSource = nullptr, *m_edtOutPut = nullptr, *m_edtSigningKey = nullptr;
    QPushButton *m_btnSourceBrowse = nullptr, *m_btnRefresh = nullptr, *m_btnOutPut = nullptr, *m_btnCompile = nullptr,
                *m_btnAuto = nullptr, *m_btnSigningKey = nullptr, *m_btnNoSigningKey = nullptr;
    QComboBox *m_cboCompress = nullptr, *m_cboTocWay = nullptr, *m_cboPlatform = nullptr;
    TreeListView *m_tvlSource = nullptr, *m_tvlToc = nullptr;
    QCheckBox *m_chkEnableToc = nullptr, *m_chkShowToc = nullptr;
    QSplitter* m_spl = nullptr;
    QTimer* m_tocColumnsLater = nullptr;
    QWidget* m_pnlToc = nullptr;
};

}  // namespace pw
