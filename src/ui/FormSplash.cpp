// The splash window.
#include "ui/FormSplash.h"

#include "Error.h"
#include "app/AppConstants.h"
#include "app/DebugLog.h"
#include "base/SysUtils.h"

#include <QImageReader>
#include <QLabel>

namespace pw {

namespace {
// The label's left edge is missing here because it depends on the width of its text; FormCreate
// works it out.
constexpr int SplashWidth = 349, SplashHeight = 235, LabelTop = 216, LabelRightGap = 10;
}

TFrmSplash::TFrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setFixedSize(SplashWidth, SplashHeight);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    // rect() is already 349 by 235 because setFixedSize ran first; the picture is scaled to this
    // area whatever its own size.
    m_image->setGeometry(rect());
    m_image->setScaledContents(true);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = m_label2->font();
    bold.setBold(true);
    m_label2->setFont(bold);
    m_label2->setAttribute(Qt::WA_TranslucentBackground);
    QPalette light = m_label2->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    m_label2->setPalette(light);
    // Stays hidden until FormCreate has given it text and a place, so a failed picture load shows
    // no stray label.
    m_label2->hide();
}

void TFrmSplash::FormCreate(const QString& programFolder)
{
    WriteLog(QStringLiteral("splash Create begin tmppath is ") + GetTempDir());
    const QString path = programFolder + QStringLiteral("splash.bmp");
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        throw Error(QStringLiteral("The splash picture %1 cannot be read: %2").arg(path, reader.errorString()));
    m_image->setPixmap(QPixmap::fromImage(picture));
    WriteLog(QStringLiteral("pic loaded"));
    m_label2->setText(AppInfo().Copyright);
    WriteLog(QStringLiteral("Caption set"));
    // The label must take its new size before the move, which counts back from its width: a label
    // 200 wide starts at 349 - 200 - 10 = 139.
    m_label2->adjustSize();
    m_label2->move(width() - m_label2->width() - LabelRightGap, LabelTop);
    m_label2->show();
    WriteLog(QStringLiteral("label position placed"));
}

}  // namespace pw
