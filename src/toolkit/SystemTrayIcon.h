// The tray icon on the desktop's own tray (QSystemTrayIcon). Make one only
// where QSystemTrayIcon::isSystemTrayAvailable() holds.
//
// Qt shows the icon on one of two kinds of tray, chosen once when the icon is
// made: a StatusNotifierItem on D-Bus where a StatusNotifierWatcher runs on
// the session bus (and always outside X11), else the X11 tray. Whether the
// tray is still there is followed for that kind only (an X11 tray that is
// left does not show an icon whose D-Bus host has gone), and followed rather
// than asked: the watcher's owner and its host signals on D-Bus, the owner of
// the tray selection on X11. Nothing wakes the program while neither changes.
#pragma once

#include "toolkit/TrayIcon.h"

#include <QSystemTrayIcon>

#include <memory>

namespace vistrel::ui {

class SystemTrayIcon : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* owner);
    ~SystemTrayIcon() override;

    bool isAvailable() const override;
    QString hint() const override;
    void setHint(const QString& hint) override;
    void setIcon(const QIcon& icon) override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void setMenu(QMenu* menu) override;

private slots:
    void askWhetherAHostIsRegistered();
    void hostUnregistered();

private:
    void setAvailable(bool available);

    class X11Tray;

    bool overDBus_ = false;
    bool available_ = false;
    QSystemTrayIcon* icon_;
    std::unique_ptr<X11Tray> x11_;
};

} // namespace vistrel::ui
