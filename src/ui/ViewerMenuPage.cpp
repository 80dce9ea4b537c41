// The viewer option page.
#include "ui/ViewerMenuPage.h"

#include "ui/PageLook.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace pw {

namespace {

// Each reader's switch with its check box.
struct SwitchBox {
    // A reference, because the page keeps the field's address in m_switches for as long as it
    // lives; a copy would not do.
    const settings::Field& readerSwitch;
    const char* objectName;
    const char* caption;
};
// The order here is the order on the page. The constructor, GetMenuOption and SetMenuOption all
// work from these rows, so a further switch needs only a row here.
const SwitchBox SwitchBoxes[] = {
    {settings::MenuOption::Print, "chkPrint", "Enable Print"},
    {settings::MenuOption::Copy, "chkCopy", "Enable Copy"},
    {settings::MenuOption::ViewSource, "chkViewSource", "Enable View Source"},
};

}  // namespace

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
    // The picture spans as many grid rows as there are switches, so its height does not push the
    // first check box away from the second.
    grid->addWidget(NewPicture(QStringLiteral("imgFunctions"), QStringLiteral("group-functions"), 32, group), 0, 0,
                    int(std::size(SwitchBoxes)), 1, Qt::AlignTop);
    grid->setColumnMinimumWidth(0, 40);
    grid->setColumnStretch(1, 1);
    for (const SwitchBox& row : SwitchBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(row.caption), group);
        box->setObjectName(QString::fromLatin1(row.objectName));
        // The number of boxes stored so far is the next free row: 0, 1, 2. The box must therefore
        // be placed before it is added to m_switches.
        grid->addWidget(box, int(m_switches.size()), 1);
        m_switches.emplace_back(&row.readerSwitch, box);
    }
    BoldCaption(group);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(group);
    body->addStretch();
    layout->addLayout(body, 1);
}

qint32 TfrmViewerMenu::GetMenuOption() const
{
    // Starts from a fresh record and sets just the flags that have a check box; anything else in a
    // value given to SetMenuOption is not carried over.
    TMenuOption option;
    for (const auto& [readerSwitch, box] : m_switches)
        option.SetFlag(*readerSwitch, box->isChecked());
    return option.Value();
}

void TfrmViewerMenu::SetMenuOption(qint32 value)
{
    const TMenuOption option = TMenuOption::FromValue(value);
    for (const auto& [readerSwitch, box] : m_switches)
        box->setChecked(option.Flag(*readerSwitch));
}

}  // namespace pw
