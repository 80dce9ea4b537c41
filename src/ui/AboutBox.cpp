// The about box.
#include "ui/AboutBox.h"

#include "app/AppConstants.h"
#include "app/Messages.h"
#include "ui/PageLook.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace pw {

namespace {

// Builds a fixed-size dialog of labels in a grid and makes two of them behave as links. The
// constructor first gives the labels their design texts and then, unless those are wanted,
// overwrites them from AppInfo and the messages. The event filter turns hovering and left clicks
// on the two link labels into calls of the slots, which recolour the label or hand an address to
// the desktop.
QLabel* NewLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

void SetLinkColour(QLabel* label, const QColor& colour)
{
    // The palette is changed as a copy, so nothing shows until it is set back on the label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

TAboutBox::TAboutBox(const TCustomLang& messages, bool designTexts, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* programIcon = NewPicture(QStringLiteral("ProgramIcon"), QStringLiteral("pagewright"), 32, this);
    auto* lblProductName = NewLabel("lblProductName", "Product Name", this);
    QFont bold = lblProductName->font();
    bold.setBold(true);
    // Relative to the label's own font, so a 10 point font becomes 12 point.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblProductName->setFont(bold);
    auto* lblCopyright = NewLabel("lblCopyright", "Copyright", this);
    auto* label2 = NewLabel("Label2", "Website", this);
    m_lblSite = NewLabel("lblSite", "Site", this);
    auto* label3 = NewLabel("Label3", "Support", this);
    m_lbleMail = NewLabel("lbleMail", "eMail", this);
    // A plain QLabel has no click signal, so the dialog watches the events of both. The two
    // members are set before this loop because eventFilter compares against them.
    for (QLabel* link : {m_lblSite, m_lbleMail}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->setCursor(Qt::PointingHandCursor);
        SetLinkColour(link, Qt::blue);
        link->installEventFilter(this);
    }
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(12);
    grid->addWidget(programIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblProductName, 0, 1, 1, 2);
    grid->addWidget(ok, 0, 3, Qt::AlignTop);
    grid->addWidget(lblCopyright, 1, 1, 1, 3);
    grid->addWidget(label2, 2, 1);
    grid->addWidget(m_lblSite, 2, 2, 1, 2);
    grid->addWidget(label3, 3, 1);
    grid->addWidget(m_lbleMail, 3, 2, 1, 2);
    grid->addWidget(bevel, 4, 0, 1, 4);
    // Spare width goes to column 2 and spare height to the empty row 5, which keeps the contents
    // together at the top.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    grid->setRowMinimumHeight(5, 8);

    // The size still has to be fixed on this path, as it depends on the texts the labels hold.
    if (designTexts) {
        FixSize();
        return;
    }
    const TAppInfo& app = AppInfo();
    setWindowTitle(QStringLiteral("About ") + app.ProductName);
    m_lblSite->setText(app.SiteName);
    lblCopyright->setText(app.Copyright);
    lblProductName->setText(app.ProductName + u' ' + app.Version);
    m_lbleMail->setText(app.SupportMail);
    label2->setText(messages.GetMsg(QStringLiteral("mkwebsite")));
    label3->setText(messages.GetMsg(QStringLiteral("mksupport")));
    FixSize();
}

void TAboutBox::FixSize()
{
    // Call this after the last text is set, because sizeHint follows the texts. Width and height
    // are compared separately: a hint of 280 by 210 gives 315 by 210.
    setFixedSize(sizeHint().expandedTo(QSize(315, 195)));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* link = qobject_cast<QLabel*>(watched);
    // The cast answers null for anything but a label, and null matches neither link, so other
    // objects leave here.
    if (link != m_lblSite && link != m_lbleMail)
        return false;
    if (event->type() == QEvent::Enter)
        lblSiteMouseEnter(link);
    else if (event->type() == QEvent::Leave)
        lblSiteMouseLeave(link);
    else if (event->type() == QEvent::MouseButtonRelease
             && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        link == m_lblSite ? lblSiteClick() : lbleMailClick();
    // The event is only observed: false lets the label go on handling it.
    return false;
}

void TAboutBox::lblSiteClick()
{
    // The address comes from HomePage, while the label shows SiteName, so the two texts may
    // differ.
    QDesktopServices::openUrl(QUrl(AppInfo().HomePage));
}

void TAboutBox::lbleMailClick()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + m_lbleMail->text()));
}

void TAboutBox::lblSiteMouseEnter(QLabel* sender)
{
    SetLinkColour(sender, Qt::red);
}

void TAboutBox::lblSiteMouseLeave(QLabel* sender)
{
    SetLinkColour(sender, Qt::blue);
}

}  // namespace pw
