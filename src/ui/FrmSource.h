// The basic settings page: source folder, book file, compression, the file
// tree with its marks, and the place of the table of contents.
#pragma once

#include "container/SettingsRecords.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTreeView;

namespace pw {

class SourceTreeItemModel;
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

    // The SourceInfo record as the page shows it, start page included.
    TSourceInfo GetSourceInfo() const;
    // Shows the record (its start page aside: the tree carries that) and
    // enables the file settings when it names a source folder.
    void SetSourceInfo(const TSourceInfo& info);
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

signals:
    // The "Compile" button asks for a compile.
    void OnCompile(QObject* sender);

public slots:
    void btnSourceBrowseClick();
    void btnRefreshClick();
    void btnOutPutClick();
    void btnCompileClick();
    void btnClearClick();
    void chkEnableTocClick();
    void tvlSourceClick(const QModelIndex& index);
    void IncludePropertiesEditValueChanged(pw::TreeNode* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* NewFileSettings();
    QWidget* NewTreePanel();
    void tvlSourceResize();
    void HideInnerColumns();
    void ShowTocHalf();

    std::unique_ptr<TreeModel> m_sourceTree, m_tocTree;
    SourceTreeItemModel* m_sourceItems = nullptr;
    QGroupBox* m_grpSource = nullptr;
    QLineEdit *m_edtSource = nullptr, *m_edtOutPut = nullptr;
    QPushButton *m_btnSourceBrowse = nullptr, *m_btnRefresh = nullptr, *m_btnOutPut = nullptr,
                *m_btnCompile = nullptr, *m_btnAuto = nullptr;
    QComboBox* m_cboCompress = nullptr;
    QTreeView* m_tvlSource = nullptr;
    QCheckBox *m_chkEnableToc = nullptr, *m_chkShowToc = nullptr;
    QSplitter* m_spl = nullptr;
    QWidget* m_pnlToc = nullptr;
};

}  // namespace pw
