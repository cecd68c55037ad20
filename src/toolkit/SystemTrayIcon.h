// The tray icon on the desktop's own tray (QSystemTrayIcon). Make one only
// where QSystemTrayIcon::isSystemTrayAvailable() holds.
//
// Qt shows the icon on one of two kinds of tray, chosen once when the icon is
// made: a StatusNotifierItem on D-Bus where a StatusNotifierWatcher runs on
// the session bus (and always outside X11), else the X11 tray. Whether the
// tray is still there is asked of that kind only: an X11 tray that is left
// does not show an icon whose D-Bus host has gone.
#pragma once

#include "toolkit/TrayIcon.h"

class QSystemTrayIcon;

namespace vistrel::ui {

class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* owner);

    bool isAvailable() const override;
    QString hint() const override;
    void setHint(const QString& hint) override;
    void setIcon(const QIcon& icon) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void setMenu(QMenu* menu) override;

private:
    bool overDBus_;
    QSystemTrayIcon* icon_;
};

} // namespace vistrel::ui
