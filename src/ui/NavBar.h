// TfrmLeftBar: the navigation bar: section links that choose a page, and task
// links that do a common task for the author.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace pw {

// Sits in the main window's left panel. Each link is a QLabel named as the
// link ("lblBasic", "lbltkToc", ...); its events carry the clicked label.
class TfrmLeftBar final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLeftBar(QWidget* parent = nullptr);

    QLabel* Marker() const { return m_imgBall; }

signals:
    void OnSectionClick(QLabel* sender);
    void OnTaskClick(QLabel* sender);

public slots:
    // Moves the marker beside the section link, then tells OnSectionClick.
    void lblBasicClick(QLabel* sender);
    void lbltkBasicClick(QLabel* sender);
    void lblBasicMouseMove(QLabel* sender);
    void lblBasicMouseLeave(QLabel* sender);
    void lbltkBasicMouseMove(QLabel* sender);
    void lbltkBasicMouseLeave(QLabel* sender);
    // Hides or shows the task list and swaps the toggle's picture.
    void imgShowTaskClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* NewSectionPanel();
    QWidget* NewTaskHeader();
    QWidget* NewTaskPanel();
    QLabel* NewLink(const QString& name, const QString& caption, QWidget* parent);
    void PlaceMarker();

    QList<QLabel*> m_sectionLinks, m_taskLinks;
    QLabel* m_imgBall = nullptr;
    QLabel* m_markedLink = nullptr;
    QLabel* m_imgShowTask = nullptr;
    QPushButton* m_btnShowTask = nullptr;
    QWidget* m_pnlTask = nullptr;
};

}  // namespace pw
