// An icon in the desktop's notification area (the tray) with a hint, a
// click and a small menu.
//
// Not every desktop has a tray (a bare GNOME session, the headless platform
// of the tests). There the icon is never seen, so whoever hides windows in
// favour of it must leave the user another way back: isAvailable() says
// which case holds.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>

namespace vistrel::ui {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the desktop has a tray to show the icon in, now; when that
    // changes (a panel ends or starts), availabilityChanged() says so.
    virtual bool isAvailable() const = 0;

    virtual QString hint() const = 0;
    virtual void setHint(const QString& hint) = 0;
    virtual void setIcon(const QIcon& icon) = 0;

    // Adds the icon to the tray, or removes it; neither reports a failure.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;

    // The menu of a right click on the X11 tray, and the one a D-Bus tray
    // host shows. Not owned.
    virtual void setMenu(QMenu* menu) = 0;

signals:
    // A left click, single or double. Trays on D-Bus (StatusNotifierItem)
    // report every click as a single one and never a double click, and the X11
    // tray reports a double click as a click followed by a double click, so
    // whoever reacts must take a second report for the same reach as one.
    // A middle click does nothing.
    void activated();
    // isAvailable() has changed.
    void availabilityChanged();
};

// The icon for the desktop in use, owned by `owner`: in the system tray where
// there is one, otherwise one that is never seen.
TrayIcon* createTrayIcon(QObject* owner);

// Makes createTrayIcon use `factory`, so that tests can choose whether a tray
// exists; an empty function goes back to the desktop's tray.
void setTrayIconFactory(std::function<TrayIcon*(QObject* owner)> factory);

} // namespace vistrel::ui
