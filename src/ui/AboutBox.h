// TAboutBox: the about box of the authoring program.
#pragma once

#include <QDialog>

class QLabel;

namespace pw {

class TCustomLang;

// Product, version, copyright line, web site and support address, with the
// two links opened by the desktop. With `designTexts` (the translators'
// template mode) every label keeps its design text.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const TCustomLang& messages, bool designTexts, QWidget* parent = nullptr);

public slots:
    void lblSiteClick();
    void lbleMailClick();
    void lblSiteMouseEnter(QLabel* sender);
    void lblSiteMouseLeave(QLabel* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Not resizable, never smaller than its design size.
    void FixSize();

    QLabel *m_lblSite, *m_lbleMail;
};

}  // namespace pw
