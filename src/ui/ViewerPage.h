// TfrmViewer: the viewer style page: the book viewer's title, icon, splash
// picture, window size and position.
#pragma once

#include "container/SettingsRecords.h"

#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pw {

// Its controls are the ViewerOption record; named as the components
// ("chkIcon", "rdoFullScreen", "grpPos", ...). GUI thread only.
class TfrmViewer final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmViewer(QWidget* parent = nullptr);

    TViewerOption GetViewerOption() const;
    // Shows the record. Throws Error when it names an icon of its own that
    // cannot be read; the later fields are then not shown.
    void SetViewerOption(const TViewerOption& option);
    // Shows the default icon again; nothing before FormShow took it.
    void RestoreDefaultIcon();
    // First display: keeps the icon shown now as the default icon.
    void FormShow();

public slots:
    void chkTitleClick();
    void chkIconClick();
    void chkSplashClick();
    // Asks for an icon picture; refuses one that cannot be read with a warning.
    void btnIconClick();
    void btnSplashClick();
    void rdoDefaultPosClick();
    void rdoCustomizePosClick();
    void rdoFullScreenClick();
    void rdoCustomizeSizeClick();

private:
    QGroupBox* NewStyleGroup();
    QGroupBox* NewSizeGroup();
    QGroupBox* NewPositionGroup();
    void UpdatePositionControls();
    void ShowIconFile(const QString& path);

    QCheckBox *m_chkTitle, *m_chkIcon, *m_chkSplash;
    QLineEdit *m_edtTitle, *m_edtIcon, *m_edtSplash;
    QPushButton *m_btnIcon, *m_btnSplash;
    QLabel* m_imgIcon;
    QRadioButton *m_rdoDefaultSize, *m_rdoFullScreen, *m_rdoCustomizeSize;
    QRadioButton *m_rdoDefaultPos, *m_rdoScreenCenter, *m_rdoCustomizePos;
    QSpinBox *m_edtWidth, *m_edtHeight, *m_edtX, *m_edtY;
    QGroupBox* m_grpPos;
    QPixmap m_defaultIcon;
};

}  // namespace pw
