// A tray icon for tests: on a tray or not, as the test says (and the tray
// can go away), clicked on request.
#pragma once

#include "toolkit/TrayIcon.h"

namespace vistrel::ui {

class FakeTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    FakeTrayIcon(bool available, QObject* owner);

    bool isAvailable() const override { return available_; }
    QString hint() const override { return hint_; }
    void setHint(const QString& hint) override { hint_ = hint; }
    void setIcon(const QIcon& icon) override { icon_ = icon; }
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setMenu(QMenu* menu) override { menu_ = menu; }

    QIcon icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    void setAvailable(bool available)
    {
        if (available == available_)
            return;
        available_ = available;
        emit availabilityChanged();
    }
    void click() { emit activated(); }
    // Reported as the X11 tray does: a click, then a double click.
    void doubleClick()
    {
        emit activated();
        emit activated();
    }

private:
    bool available_;
    QString hint_;
    QIcon icon_;
    bool visible_ = false;
    QMenu* menu_ = nullptr;
};

} // namespace vistrel::ui
