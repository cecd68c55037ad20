// A status bar of fixed-width panels; the last panel takes what is left.
#pragma once

#include <QString>
#include <QWidget>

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
};

} // namespace vistrel::ui
