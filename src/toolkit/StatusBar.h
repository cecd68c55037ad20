// A status bar of fixed-width panels; the last panel takes what is left.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <set>
#include <vector>

namespace vistrel::ui {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Width is ignored for the last panel.
    void addPanel(int width, Qt::Alignment alignment, const QString& text = {});
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int index) const;
    // Repaints at once, so a count written during a batch is seen.
    void setPanelText(int index, const QString& text);
    // The panel's rectangle in the bar's coordinates.
    QRect panelRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        int width;
        Qt::Alignment alignment;
        QString text;
    };
    std::vector<Panel> panels_;
    // A count rewritten for every screenshot of a batch would flood a
    // screen reader: a panel's change is told at most every quarter second,
    // and the last one always.
    void announcePanel(int index);
    void announcePending();
    QElapsedTimer lastAnnounced_;
    QTimer pendingAnnouncement_;
    std::set<int> pendingPanels_;
};

} // namespace vistrel::ui
