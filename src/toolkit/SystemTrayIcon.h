// The tray icon on the desktop's own tray (QSystemTrayIcon). Make one only
// where QSystemTrayIcon::isSystemTrayAvailable() holds.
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

private:
    QSystemTrayIcon* icon_;
};

} // namespace vistrel::ui
