// The on-screen kit over Qt: folder dialog, synthetic clicks, flashing frame.
#include "ui/ScreenKit.h"

#include "base/SysUtils.h"
#include "ui/UserSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace pw {

namespace {

// Paints an inverting frame over its sibling control; it never takes input.
class InvertedFrame final : public QWidget {
public:
    // The frame is a child of the control's parent, not of the control, so both share one
    // coordinate system and the control's geometry can be taken over as it is. The control must
    // therefore have a parent, which DrawInvertedFrame checks first.
    explicit InvertedFrame(QWidget* control) : QWidget(control->parentWidget())
    {
        setObjectName(QStringLiteral("qt_inverted_frame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(control->geometry());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Difference with white turns each channel into 255 minus what is there, so 200 becomes 55
        // and the frame shows on light and dark controls alike.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        const QRect all = rect();
        const QColor white(Qt::white);
        painter.fillRect(all.x(), all.y(), all.width(), 2, white);
        // QRect::bottom() is y + height - 1. With a height of 20 it is 19, so the strip starts at
        // 18 and covers rows 18 and 19.
        painter.fillRect(all.x(), all.bottom() - 1, all.width(), 2, white);
        // The side strips leave out the two rows at the top and at the bottom. Painted again, the
        // corners would be inverted twice and vanish.
        painter.fillRect(all.x(), all.y() + 2, 2, all.height() - 4, white);
        painter.fillRect(all.right() - 1, all.y() + 2, 2, all.height() - 4, white);
    }
};

// Waits while the window keeps painting; the author's input waits too.
void Pause(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents can return early once the queue is empty, so the loop calls it again with the
    // time that is left.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, milliseconds - int(timer.elapsed()));
}

constexpr char FrameProperty[] = "pw_inverted_frame";

// Takes the frame off the control; false when it had none.
bool RemoveInvertedFrame(QWidget* control)
{
    // Without the property the QVariant is invalid and yields a null pointer, which delete
    // accepts. After the delete the pointer is only compared, not followed.
    QObject* frame = control->property(FrameProperty).value<QObject*>();
    control->setProperty(FrameProperty, QVariant());
    delete frame;
    return frame != nullptr;
}

void PostButton(QWidget* target, QEvent::Type type, QPoint screenPos)
{
    const QPointF local = target->mapFromGlobal(QPointF(screenPos));
    // buttons() holds the state after the event, so a release reports no button held although
    // button() still names the left one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(
        target, new QMouseEvent(type, local, local, QPointF(screenPos), Qt::LeftButton, buttons, Qt::NoModifier));
}

}  // namespace

bool SelectFolder(QString& path, const QString& caption)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, DialogFolder());
    // An empty string means the dialog was cancelled; the caller's path has not been touched by
    // then.
    if (chosen.isEmpty())
        return false;
    RememberDialogFolder(chosen);
    path = AddSlashIfDirectory(chosen);
    return true;
}

QPoint ScreenPosOf(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    // pos() is relative to the parent, so the parent does the mapping. Without a parent it is
    // already a screen position.
    return parent ? parent->mapToGlobal(control->pos()) : control->pos();
}

void ClickAt(QPoint screenPos, bool restore)
{
    const QPoint previous = QCursor::pos();
    QCursor::setPos(screenPos);
    QWidget* target = QApplication::widgetAt(screenPos);

    // widgetAt finds nothing where no widget of this application lies under the point. No click is
    // posted then, but the pointer is still put back below.
    if (target) {
        PostButton(target, QEvent::MouseButtonPress, screenPos);
        PostButton(target, QEvent::MouseButtonRelease, screenPos);
    }
    // The posted events carry their own positions, so moving the pointer back before they are
    // delivered does not shift the click.
    if (restore)
        QCursor::setPos(previous);
}

void DrawInvertedFrame(QWidget* control)
{
    // A second inversion restores the control, as drawing twice with XOR would.
    if (RemoveInvertedFrame(control) || !control->parentWidget())
        return;
    auto* frame = new InvertedFrame(control);
    control->setProperty(FrameProperty, QVariant::fromValue<QObject*>(frame));
    frame->repaint();
}

void Blink(QWidget* control, int count)
{
    // Pause runs event handlers, and one of them may delete the control. The guard turns null
    // then, so it is tested again after each wait.
    QPointer<QWidget> guard(control);
    for (int i = 0; i < count && guard; ++i) {
        RemoveInvertedFrame(guard);
        guard->repaint();
        Pause(50);
        if (guard)
            DrawInvertedFrame(guard);
        Pause(50);
    }
    // The last round leaves the frame on, so it is taken off here. With a count of 2 the control
    // goes off, on, off, on at 50 ms each, then off for good.
    if (guard) {
        RemoveInvertedFrame(guard);
        guard->update();
    }
}

}  // namespace pw
