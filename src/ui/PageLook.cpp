// Shared look: one style sheet with the colours of the forms.
#include "ui/PageLook.h"

#include <QGroupBox>
#include <QLabel>

namespace pw {

// Holds the look that the window and its pages share, and builds the few widgets and icons that
// need it. The style sheet finds its targets by class and object name, so a name set in code, such
// as the "lblTitle" that NewTitleBand gives its label, must match the selector here or the widget
// stays plain. The band colour is filled in for the sheet's one "%1" mark.
QString ApplicationStyleSheet()
{
    return QStringLiteral(R"(
QMainWindow, QStatusBar { background: #eef0f6; }
QToolBar#suiToolBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfd, stop:1 #dfe3ee);
                       border-bottom: 1px solid #b9bfd3; spacing: 2px; padding: 1px; }
QToolBar#suiToolBar1 QToolButton { padding: 2px 10px; border: 1px solid transparent; border-radius: 3px; }
QToolBar#suiToolBar1 QToolButton:hover { border-color: #9aa3c4; background: #f4f5fa; }
QToolBar#suiToolBar1 QToolButton:pressed { background: #d3d8e8; }
QWidget#pnlNav { background: white; border-right: 1px solid #c9cddc; }
QStackedWidget#pgcMain > QWidget { background: white; }
QLabel#lblTitle { background: %1; color: white; font-weight: bold; padding-left: 8px; }
QGroupBox { border: 1px solid #c9cddc; border-radius: 4px; margin-top: 1.1em; padding: 6px 4px 4px 4px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 4px;
                   color: #2f3a6b; }
QTreeView { border: 1px solid #c9cddc; alternate-background-color: #f6f7fb; }
QHeaderView::section { background: #eceef5; border: none; border-right: 1px solid #d3d6e2;
                       border-bottom: 1px solid #c9cddc; padding: 3px 6px; }
)")
        .arg(QLatin1String(BandColour));
}

QLabel* NewTitleBand(const QString& caption, int height, QWidget* parent)
{
    auto* band = new QLabel(caption, parent);
    band->setObjectName(QStringLiteral("lblTitle"));
    band->setMinimumHeight(height);
    // A layout may widen the band but not stretch it downwards; the minimum height above lifts the
    // label's own, smaller hint.
    band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return band;
}

void BoldCaption(QGroupBox* group)
{
    QFont normal = group->font();
    normal.setBold(false);  // stated, so the bold caption does not pass down
    // Children that were given a font of their own keep it. The others get the normal font set on
    // them, which the group's bold font no longer overrides; a child added after this call would
    // inherit the bold.
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->testAttribute(Qt::WA_SetFont))
            child->setFont(normal);
    }
    QFont bold = normal;
    bold.setBold(true);
    group->setFont(bold);
}

QIcon OurIcon(const QString& name, const QString& themeName)
{
    const QIcon ours(QStringLiteral(":/icons/%1.svg").arg(name));
    // Our picture is passed as the fallback, so a theme without that icon still gives one.
    return themeName.isEmpty() ? ours : QIcon::fromTheme(themeName, ours);
}

QLabel* NewPicture(const QString& objectName, const QString& icon, int size, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(objectName);
    picture->setFixedSize(size, size);
    picture->setPixmap(OurIcon(icon).pixmap(size, size));
    return picture;
}

}  // namespace pw
