// The navigation bar's links, marker and task list toggle.
#include "ui/NavBar.h"

#include "ui/PageLook.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw {

namespace {

// Builds a side bar with two groups of links and turns the mouse events on them into signals. The
// constructor stacks the section links, a heading with the toggle picture, and the panel of task
// links. Links and toggle are plain labels, so the bar installs itself as their event filter;
// eventFilter finds which list holds a label and passes section links to the lblBasic handlers and
// task links to the lbltkBasic ones. A click leaves as OnSectionClick or OnTaskClick with the
// label as its argument. m_markedLink holds the section link that the marker stands beside.
constexpr int MarkerSize = 12;

QFont LinkFont(const QFont& base, bool bold, bool underline)
{
    QFont font = base;
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Changes a copy of the label's own palette, so its other colours stay; QLabel draws its text in
// WindowText.
void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QLabel* NewHeading(const QString& objectName, const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(objectName);
    heading->setFont(LinkFont(heading->font(), true, false));
    return heading;
}

// The hatched line under a heading.
QFrame* NewDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("border: none; border-top: 1px dotted #9aa3c4;"));
    return line;
}

}  // namespace

TfrmLeftBar::TfrmLeftBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLeftBar"));
    // Without this a plain child widget would not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setMinimumWidth(168);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(NewSectionPanel());
    layout->addWidget(NewTaskHeader());
    // Kept in a member because the toggle hides this panel alone; the header stays, and with it
    // the way to bring the panel back.
    layout->addWidget(m_pnlTask = NewTaskPanel());
    layout->addStretch();
}

QWidget* TfrmLeftBar::NewSectionPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlSections"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 0, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(NewHeading(QStringLiteral("lblProject"), QStringLiteral("Project Settings"), panel), 0, 0, 1, 3);
    grid->addWidget(NewDivider(panel), 1, 0, 1, 3);
    grid->setColumnMinimumWidth(0, MarkerSize);
    grid->setColumnStretch(2, 1);
    const struct {
        const char* name;
        const char* caption;
        const char* icon;
    } links[] = {{"lblBasic", "Basic Settings", "nav-basic"},
                 {"lblAbout", "About Dialog", "nav-about"},
                 {"lblMenu", "Viewer Option", "nav-menu"},
                 {"lblViewer", "Viewer Style", "nav-viewer"}};
    int row = 2;
    for (const auto& link : links) {
        const QString name = QString::fromLatin1(link.name);
        QLabel* label = NewLink(name, QString::fromLatin1(link.caption), panel);
        label->setFont(LinkFont(font(), true, false));
        SetTextColour(label, QColor(LinkColour));
        // The picture's name swaps the link's first three letters for "img": "lblBasic" gives
        // "imgBasic", and in the task panel "lbltkBasic" gives "imgtkBasic", so the two groups'
        // names do not collide.
        grid->addWidget(NewPicture(QStringLiteral("img") + name.mid(3), QString::fromLatin1(link.icon), 18, panel), row,
                        1);
        grid->addWidget(label, row++, 2);
        m_sectionLinks << label;
    }
    // The marker floats beside the current link rather than taking a cell.
    m_imgBall = NewPicture(QStringLiteral("imgBall"), QStringLiteral("marker"), MarkerSize, panel);
    // PlaceMarker reads this link's geometry, so it must be set before the first layout; the move
    // and resize events of that layout then put the marker in place.
    m_markedLink = m_sectionLinks.first();
    return panel;
}

QWidget* TfrmLeftBar::NewTaskHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlTaskHeader"));
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(8, 4, 8, 0);
    grid->addWidget(NewHeading(QStringLiteral("lblTaskList"), QStringLiteral("Task List"), header), 0, 0);
    m_imgShowTask = NewPicture(QStringLiteral("imgShowTask"), QStringLiteral("task-hide"), 16, header);
    m_imgShowTask->setCursor(Qt::PointingHandCursor);
    m_imgShowTask->installEventFilter(this);
    grid->addWidget(m_imgShowTask, 0, 1, Qt::AlignRight);
    grid->addWidget(NewDivider(header), 1, 0, 1, 2);
    // Never shown: it only keeps the toggle's other picture.
    m_btnShowTask = new QPushButton(header);
    m_btnShowTask->setObjectName(QStringLiteral("btnShowTask"));
    m_btnShowTask->setIcon(OurIcon(QStringLiteral("task-show")));
    m_btnShowTask->hide();
    return header;
}

QWidget* TfrmLeftBar::NewTaskPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlTask"));
    auto* grid = new QGridLayout(panel);
    // The left margin is 8 + 12 + 6 = 26: the section panel's margin, its marker column and its
    // spacing, so that the task pictures line up under the section pictures.
    grid->setContentsMargins(8 + MarkerSize + 6, 2, 8, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        const char* icon;
    } tasks[] = {{"lbltkBasic", "Basic eBook", "Create a new eBook", "task-basic"},
                 {"lbltkToc", "Table Of Contents", "Enable Table of Contents", "task-toc"},
                 {"lbltkLogo", "Customize eBook Splash", "Show your own splash screen on startup", "task-splash"},
                 {"lbltkIcon", "Customize eBook Icon", "Use your own icon for eBook", "task-icon"}};
    int row = 0;
    for (const auto& task : tasks) {
        const QString name = QString::fromLatin1(task.name);
        QLabel* label = NewLink(name, QString::fromLatin1(task.caption), panel);
        label->setToolTip(QString::fromLatin1(task.hint));
        label->setWordWrap(true);
        // A long caption may wrap, and top alignment keeps the picture beside its first line.
        grid->addWidget(NewPicture(QStringLiteral("img") + name.mid(3), QString::fromLatin1(task.icon), 16, panel), row,
                        0, Qt::AlignTop);
        grid->addWidget(label, row++, 1);
        m_taskLinks << label;
    }
    return panel;
}

// Mouse tracking makes the label report moves with no button held, which the hover look relies on.
// The caller must also add the label to one of the two link lists, or eventFilter ignores it.
QLabel* TfrmLeftBar::NewLink(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setMouseTracking(true);
    label->installEventFilter(this);
    return label;
}

// Centres the marker vertically on the marked link: a link at top 40 with height 20 gives 40 + (20
// - 12) / 2 = 44. Both are children of the section panel, so their coordinates can be mixed; x = 8
// is the panel's left margin, where column 0 is kept free.
void TfrmLeftBar::PlaceMarker()
{
    const QRect link = m_markedLink->geometry();
    m_imgBall->move(8, link.top() + (link.height() - MarkerSize) / 2);
}

// Only watches: it returns false on every path, so the labels still get their events. An object
// that is not a label casts to null, is found in neither list and is passed over.
bool TfrmLeftBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_imgShowTask) {
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            imgShowTaskClick();
        return false;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    const bool section = m_sectionLinks.contains(label), task = m_taskLinks.contains(label);
    if (!section && !task)
        return false;
    switch (event->type()) {
    // The layout moves links when the bar is resized or a font changes, and the marker, being
    // outside the layout, has to follow by hand.
    case QEvent::Move:
    case QEvent::Resize:
        if (label == m_markedLink)
            PlaceMarker();
        break;
    case QEvent::MouseButtonRelease:
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it; the rectangle test lets the user cancel a click by dragging off the link.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            section ? lblBasicClick(label) : lbltkBasicClick(label);
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
        section ? lblBasicMouseMove(label) : lbltkBasicMouseMove(label);
        break;
    case QEvent::Leave:
        section ? lblBasicMouseLeave(label) : lbltkBasicMouseLeave(label);
        break;
    default:
        break;
    }
    return false;
}

// The marker moves before the signal goes out, so receivers already find the new section marked.
void TfrmLeftBar::lblBasicClick(QLabel* sender)
{
    m_markedLink = sender;
    PlaceMarker();
    emit OnSectionClick(sender);
}

void TfrmLeftBar::lbltkBasicClick(QLabel* sender)
{
    emit OnTaskClick(sender);
}

// Stays bold as at rest, so hovering changes just the underline and the colour.
void TfrmLeftBar::lblBasicMouseMove(QLabel* sender)
{
    sender->setFont(LinkFont(sender->font(), true, true));
    SetTextColour(sender, QColor(HoverColour));
}

void TfrmLeftBar::lblBasicMouseLeave(QLabel* sender)
{
    sender->setFont(LinkFont(sender->font(), true, false));
    SetTextColour(sender, QColor(LinkColour));
}

void TfrmLeftBar::lbltkBasicMouseMove(QLabel* sender)
{
    sender->setFont(LinkFont(sender->font(), false, true));
}

void TfrmLeftBar::lbltkBasicMouseLeave(QLabel* sender)
{
    QFont plain = sender->font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    sender->setFont(plain);
}

// The two pictures trade places on each click: the first puts "task-show" on the label and stores
// "task-hide" in the button, the second swaps them back. The label's picture must be saved before
// it is overwritten. isHidden asks about the panel itself, whereas isVisible would also be false
// when just a parent is hidden.
void TfrmLeftBar::imgShowTaskClick()
{
    m_pnlTask->setHidden(!m_pnlTask->isHidden());
    const QPixmap shown = m_imgShowTask->pixmap();
    m_imgShowTask->setPixmap(m_btnShowTask->icon().pixmap(16, 16));
    m_btnShowTask->setIcon(QIcon(shown));
}

}  // namespace pw
