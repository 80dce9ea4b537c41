// The viewer style page and its enabling rules.
#include "ui/ViewerPage.h"

#include "Error.h"
#include "app/AppConstants.h"
#include "ui/Application.h"
#include "ui/PageLook.h"
#include "ui/UserSettings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pw {

namespace {

constexpr int IconPreviewSize = 32;

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* NewField(const char* name, bool readOnly, QWidget* parent)
{
    auto* field = Named(new QLineEdit(parent), name);
    field->setReadOnly(readOnly);
    // A read-only field shows a path picked with its Browse button, so Tab and clicks pass it by.
    if (readOnly)
        field->setFocusPolicy(Qt::NoFocus);
    // Fields, numbers and Browse buttons all start disabled, to match check boxes that start
    // unchecked and radio buttons that start at Default. The click handlers enable them.
    field->setEnabled(false);
    return field;
}

QSpinBox* NewNumber(const char* name, QWidget* parent)
{
    auto* number = Named(new QSpinBox(parent), name);
    // setValue() cuts to this range, so a stored 9000 is shown, and later read back, as 8192, and
    // -5 as 0.
    number->setRange(0, 8192);  // today's screens, side by side
    number->setEnabled(false);
    number->setMinimumWidth(80);
    return number;
}

QPushButton* NewBrowse(const char* name, QWidget* parent)
{
    auto* button = Named(new QPushButton(QStringLiteral("Browse"), parent), name);
    button->setIcon(OurIcon(QStringLiteral("open")));
    button->setEnabled(false);
    return button;
}

// A group with its picture at the left edge and a grid for its controls.
QGridLayout* NewGroupGrid(QGroupBox* group, const char* pictureName, const QString& icon)
{
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    // The picture spans three rows, since each group on this page has three rows of controls.
    grid->addWidget(NewPicture(QString::fromLatin1(pictureName), icon, 32, group), 0, 0, 3, 1, Qt::AlignTop);
    grid->setColumnMinimumWidth(0, 40);
    return grid;
}

}  // namespace

TfrmViewer::TfrmViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(NewTitleBand(QStringLiteral("Viewer Style"), 22, this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(10);
    body->addWidget(NewStyleGroup());
    body->addWidget(NewSizeGroup());
    // The group is kept because UpdatePositionControls goes through its children. The size group's
    // handlers reach it too, so none of them may run before this assignment.
    body->addWidget(m_grpPos = NewPositionGroup());
    body->addStretch();
    layout->addLayout(body, 1);
}

QGroupBox* TfrmViewer::NewStyleGroup()
{
    auto* group = Named(new QGroupBox(QStringLiteral("Viewer Style"), this), "grpStyle");
    QGridLayout* grid = NewGroupGrid(group, "imgStyle", QStringLiteral("group-style"));
    m_chkTitle = Named(new QCheckBox(QStringLiteral("Viewer Title"), group), "chkTitle");
    m_chkIcon = Named(new QCheckBox(QStringLiteral("Viewer Icon"), group), "chkIcon");
    m_chkSplash = Named(new QCheckBox(QStringLiteral("Splash Screen"), group), "chkSplash");
    m_edtTitle = NewField("edtTitle", false, group);
    m_edtIcon = NewField("edtIcon", true, group);
    m_edtSplash = NewField("edtSplash", true, group);
    m_btnIcon = NewBrowse("btnIcon", group);
    m_btnSplash = NewBrowse("btnSplash", group);
    m_imgIcon = NewPicture(QStringLiteral("imgIcon"), QStringLiteral("book"), IconPreviewSize, group);
    m_imgIcon->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_chkTitle, 0, 1);
    grid->addWidget(m_edtTitle, 0, 2, 1, 2);
    grid->addWidget(m_chkIcon, 1, 1);
    grid->addWidget(m_edtIcon, 1, 2);
    grid->addWidget(m_btnIcon, 1, 3);
    grid->addWidget(m_imgIcon, 1, 4);
    grid->addWidget(m_chkSplash, 2, 1);
    grid->addWidget(m_edtSplash, 2, 2);
    grid->addWidget(m_btnSplash, 2, 3);
    grid->setColumnStretch(2, 1);
    BoldCaption(group);

    // `toggled` also fires when SetViewerOption changes a box, so loading a project enables the
    // same controls as a click by the author. It does not fire when the state stays the same.
    connect(m_chkTitle, &QCheckBox::toggled, this, &TfrmViewer::chkTitleClick);
    connect(m_chkIcon, &QCheckBox::toggled, this, &TfrmViewer::chkIconClick);
    connect(m_chkSplash, &QCheckBox::toggled, this, &TfrmViewer::chkSplashClick);
    connect(m_btnIcon, &QPushButton::clicked, this, &TfrmViewer::btnIconClick);
    connect(m_btnSplash, &QPushButton::clicked, this, &TfrmViewer::btnSplashClick);
    return group;
}

QGroupBox* TfrmViewer::NewSizeGroup()
{
    auto* group = Named(new QGroupBox(QStringLiteral("Window Size"), this), "grpSize");
    QGridLayout* grid = NewGroupGrid(group, "imgSize", QStringLiteral("group-size"));
    m_rdoDefaultSize = Named(new QRadioButton(QStringLiteral("Default"), group), "rdoDefaultSize");
    m_rdoFullScreen = Named(new QRadioButton(QStringLiteral("Full Screen"), group), "rdoFullScreen");
    m_rdoCustomizeSize = Named(new QRadioButton(QStringLiteral("Customize"), group), "rdoCustomizeSize");
    // Checked before the signals are connected further down: the handler calls
    // UpdatePositionControls, which needs the position group, and that is built only after this
    // one.
    m_rdoDefaultSize->setChecked(true);
    m_edtWidth = NewNumber("edtWidth", group);
    m_edtHeight = NewNumber("edtHeight", group);
    grid->addWidget(m_rdoDefaultSize, 0, 1);
    grid->addWidget(m_rdoFullScreen, 1, 1);
    grid->addWidget(m_rdoCustomizeSize, 2, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Width"), group), "lblWidth"), 2, 2);
    grid->addWidget(m_edtWidth, 2, 3);
    grid->addWidget(Named(new QLabel(QStringLiteral("Height"), group), "lblHeight"), 2, 4);
    grid->addWidget(m_edtHeight, 2, 5);
    grid->setColumnStretch(6, 1);
    BoldCaption(group);

    // A new choice toggles two buttons, the one going off and the one coming on; only the latter
    // is acted upon. Default and Full Screen share a handler, as both leave width and height
    // without use.
    for (QRadioButton* radio : {m_rdoDefaultSize, m_rdoFullScreen})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rdoFullScreenClick();
        });
    connect(m_rdoCustomizeSize, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rdoCustomizeSizeClick();
    });
    return group;
}

QGroupBox* TfrmViewer::NewPositionGroup()
{
    auto* group = Named(new QGroupBox(QStringLiteral("Window Position"), this), "grpPos");
    QGridLayout* grid = NewGroupGrid(group, "imgPos", QStringLiteral("group-position"));
    m_rdoDefaultPos = Named(new QRadioButton(QStringLiteral("Default"), group), "rdoDefaultPos");
    m_rdoScreenCenter = Named(new QRadioButton(QStringLiteral("Screen Center"), group), "rdoScreenCenter");
    m_rdoCustomizePos = Named(new QRadioButton(QStringLiteral("Customize"), group), "rdoCustomizePos");
    m_rdoDefaultPos->setChecked(true);
    m_edtX = NewNumber("edtX", group);
    m_edtY = NewNumber("edtY", group);
    grid->addWidget(m_rdoDefaultPos, 0, 1);
    grid->addWidget(m_rdoScreenCenter, 1, 1);
    grid->addWidget(m_rdoCustomizePos, 2, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("X"), group), "lblX"), 2, 2);
    grid->addWidget(m_edtX, 2, 3);
    grid->addWidget(Named(new QLabel(QStringLiteral("Y"), group), "lblY"), 2, 4);
    grid->addWidget(m_edtY, 2, 5);
    grid->setColumnStretch(6, 1);
    BoldCaption(group);

    // Both of these choices leave X and Y without use, so they share one handler; as above, only
    // the button coming on counts.
    for (QRadioButton* radio : {m_rdoDefaultPos, m_rdoScreenCenter})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rdoDefaultPosClick();
        });
    connect(m_rdoCustomizePos, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rdoCustomizePosClick();
    });
    return group;
}

void TfrmViewer::chkTitleClick()
{
    m_edtTitle->setEnabled(m_chkTitle->isChecked());
}

void TfrmViewer::chkIconClick()
{
    // Switching off brings back the default picture but keeps the path in the field, so switching
    // on again shows the same icon. Switched on with an empty field, the picture stays as it is
    // until a file is picked.
    const bool on = m_chkIcon->isChecked();
    m_edtIcon->setEnabled(on);
    m_btnIcon->setEnabled(on);
    if (on && !m_edtIcon->text().isEmpty())
        ShowIconFile(m_edtIcon->text());
    else if (!on)
        RestoreDefaultIcon();
}

void TfrmViewer::chkSplashClick()
{
    m_edtSplash->setEnabled(m_chkSplash->isChecked());
    m_btnSplash->setEnabled(m_chkSplash->isChecked());
}

// Throws Error when the file gives no picture, and does so before the preview is touched, so
// callers can keep or replace the old preview as they see fit.
void TfrmViewer::ShowIconFile(const QString& path)
{
    const QPixmap icon = QIcon(path).pixmap(IconPreviewSize, IconPreviewSize);
    if (icon.isNull()) {
        // QIcon does not say why it failed; the file is read a second time only to get a reason
        // for the message.
        QImageReader reader(path);
        reader.read();
        throw Error(QStringLiteral("The icon %1 cannot be read: %2").arg(path, reader.errorString()));
    }
    // QIcon does not enlarge, so a 16 by 16 icon is scaled up here to fill 32 by 32. The
    // proportions are kept: a picture of 64 by 32 ends as 32 by 16.
    m_imgIcon->setPixmap(icon.scaled(IconPreviewSize, IconPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Any picture the window can read: the compile makes the book's icon of it.
void TfrmViewer::btnIconClick()
{
    const QString path = QFileDialog::getOpenFileName(
        window(), QString(), DialogFolder(),
        QStringLiteral("Pictures (*.ico *.png *.svg *.bmp *.jpg *.jpeg *.gif);;ICON(*.ico);;All files (*)"));
    // The path is empty when the author cancels the dialog.
    if (path.isEmpty() || !TApplication::PathsFit({path}))
        return;
    // Remembered before the picture is tried, so after an unreadable file the next dialog still
    // opens in the same folder.
    RememberDialogFolder(path);
    try {
        // The preview comes first and the field last: if the file cannot be read, both still show
        // the icon chosen before.
        ShowIconFile(path);
    } catch (const std::exception& failure) {
        QMessageBox::warning(window(), AppInfo().ProductName, QString::fromUtf8(failure.what()));
        return;
    }
    m_edtIcon->setText(path);
}

void TfrmViewer::btnSplashClick()
{
    const QString path = QFileDialog::getOpenFileName(
        window(), QString(), DialogFolder(),
        QStringLiteral("JPEG and BMP pictures (*.jpg *.jpeg *.bmp);;jpg(*.jpg);;jpg(*.jpeg);;bmp(*.bmp)"));
    if (path.isEmpty() || !TApplication::PathsFit({path}))
        return;
    RememberDialogFolder(path);
    // Only the path is taken over; unlike the icon, the picture is not read here and has no
    // preview.
    m_edtSplash->setText(path);
}

// Runs for Default as well as for Full Screen; UpdatePositionControls looks at the button itself
// to tell the two apart.
void TfrmViewer::rdoFullScreenClick()
{
    m_edtWidth->setEnabled(false);
    m_edtHeight->setEnabled(false);
    UpdatePositionControls();
}

void TfrmViewer::rdoCustomizeSizeClick()
{
    m_edtWidth->setEnabled(m_rdoCustomizeSize->isChecked());
    m_edtHeight->setEnabled(m_rdoCustomizeSize->isChecked());
    // Needed here as well, because leaving Full Screen for Customize must make the position group
    // usable again.
    UpdatePositionControls();
}

void TfrmViewer::rdoDefaultPosClick()
{
    m_edtX->setEnabled(false);
    m_edtY->setEnabled(false);
}

void TfrmViewer::rdoCustomizePosClick()
{
    m_edtX->setEnabled(true);
    m_edtY->setEnabled(true);
}

void TfrmViewer::UpdatePositionControls()
{
    // A full-screen window has no position to choose, so the whole group goes off; both other
    // sizes leave it free.
    const bool free = !m_rdoFullScreen->isChecked();
    // Direct children are enough: parts inside a control, such as a number's edit field, follow
    // their parent.
    for (QWidget* control : m_grpPos->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(free);
    // Must follow the loop, which has just enabled X and Y with everything else. With a free size
    // and Screen Center chosen, the radio buttons stay on and the two numbers go off again.
    if (!m_rdoCustomizePos->isChecked()) {
        m_edtX->setEnabled(false);
        m_edtY->setEnabled(false);
    }
}

void TfrmViewer::FormShow()
{
    // Takes whatever the preview shows at this moment as the default, so it has to run before a
    // project's icon is put there.
    m_defaultIcon = m_imgIcon->pixmap();
}

void TfrmViewer::RestoreDefaultIcon()
{
    // Before FormShow has run there is no default to go back to, and the preview is left alone.
    if (!m_defaultIcon.isNull())
        m_imgIcon->setPixmap(m_defaultIcon);
}

// Texts and numbers are stored even when their switch is off, so a title or size typed earlier is
// still there when the author switches it on again.
TViewerOption TfrmViewer::GetViewerOption() const
{
    TViewerOption option;
    option.SetTitle(m_edtTitle->text());
    option.SetIconFile(m_edtIcon->text());
    option.SetSplashFile(m_edtSplash->text());
    option.SetPosX(m_edtX->value());
    option.SetPosY(m_edtY->value());
    option.SetWinHeight(m_edtHeight->value());
    option.SetWinWidth(m_edtWidth->value());
    // Customize has no flag of its own: it is the case where neither Full Screen nor Default is
    // set, and likewise for the position.
    option.SetFullScreen(m_rdoFullScreen->isChecked());
    option.SetScreenCenter(m_rdoScreenCenter->isChecked());
    option.SetDefaultSize(m_rdoDefaultSize->isChecked());
    option.SetDefaultPos(m_rdoDefaultPos->isChecked());
    // The record stores the switches the other way round: a checked box means that the "No" flag
    // is false.
    option.SetNoTitle(!m_chkTitle->isChecked());
    option.SetNoIcon(!m_chkIcon->isChecked());
    option.SetNoSplash(!m_chkSplash->isChecked());
    return option;
}

void TfrmViewer::SetViewerOption(const TViewerOption& option)
{
    // A radio button cannot simply be unchecked, so both groups first go to Customize, the case
    // without a flag. The flags at the end then move them on; without this step, the last
    // project's choice would remain when no flag is set.
    m_rdoCustomizeSize->setChecked(true);
    m_rdoCustomizePos->setChecked(true);
    m_chkTitle->setChecked(!option.NoTitle());
    m_chkIcon->setChecked(!option.NoIcon());
    m_chkSplash->setChecked(!option.NoSplash());
    m_edtTitle->setText(option.Title());
    m_edtIcon->setText(option.IconFile());
    // An icon that has moved or broken must not keep its project from opening:
    // the default picture stands in, and the compile names the missing file.
    if (option.NoIcon())
        RestoreDefaultIcon();
    else {
        try {
            // An icon that is switched on but has an empty path also fails here and ends with the
            // default picture.
            ShowIconFile(option.IconFile());
        } catch (const Error&) {
            RestoreDefaultIcon();
        }
    }
    m_edtSplash->setText(option.SplashFile());
    m_edtX->setValue(option.PosX());
    m_edtY->setValue(option.PosY());
    m_edtHeight->setValue(option.WinHeight());
    m_edtWidth->setValue(option.WinWidth());
    // Applied last, so that the handlers leave the controls enabled to match the final choice.
    // Where a record has several flags set, the later one wins: Default over Full Screen, and
    // Default over Screen Center.
    if (option.FullScreen())
        m_rdoFullScreen->setChecked(true);
    if (option.ScreenCenter())
        m_rdoScreenCenter->setChecked(true);
    if (option.DefaultSize())
        m_rdoDefaultSize->setChecked(true);
    if (option.DefaultPos())
        m_rdoDefaultPos->setChecked(true);
}

}  // namespace pw
