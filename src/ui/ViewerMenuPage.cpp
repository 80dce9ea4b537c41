// The viewer option page.
#include "ui/ViewerMenuPage.h"

#include "ui/PageLook.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace pw {

TfrmViewerMenu::TfrmViewerMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewerMenu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(NewTitleBand(QStringLiteral("Viewer Option"), 22, this));

    auto* group = new QGroupBox(QStringLiteral("Viewer Functions"), this);
    group->setObjectName(QStringLiteral("grpFunctions"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(NewPicture(QStringLiteral("imgFunctions"), QStringLiteral("group-functions"), 32, group), 0, 0, 3,
                    1, Qt::AlignTop);
    grid->setColumnMinimumWidth(0, 40);
    grid->setColumnStretch(1, 1);
    auto newSwitch = [&](const char* name, const char* caption, int row) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), group);
        box->setObjectName(QString::fromLatin1(name));
        grid->addWidget(box, row, 1);
        return box;
    };
    m_chkPrint = newSwitch("chkPrint", "Enable Print", 0);
    m_chkCopy = newSwitch("chkCopy", "Enable Copy", 1);
    m_chkViewSource = newSwitch("chkViewSource", "Enable View Source", 2);
    BoldCaption(group);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(group);
    body->addStretch();
    layout->addLayout(body, 1);
}

qint32 TfrmViewerMenu::GetMenuOption() const
{
    TMenuOption option;
    option.SetPrint(m_chkPrint->isChecked());
    option.SetCopy(m_chkCopy->isChecked());
    option.SetViewSource(m_chkViewSource->isChecked());
    return option.Value();
}

void TfrmViewerMenu::SetMenuOption(qint32 value)
{
    const TMenuOption option = TMenuOption::FromValue(value);
    m_chkCopy->setChecked(option.Copy());
    m_chkPrint->setChecked(option.Print());
    m_chkViewSource->setChecked(option.ViewSource());
}

}  // namespace pw
