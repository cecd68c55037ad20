#include "toolkit/TrayIcon.h"

#include "toolkit/SystemTrayIcon.h"

#include <QSystemTrayIcon>

namespace vistrel::ui {

namespace {

std::function<TrayIcon*(QObject*)>& factory()
{
    static std::function<TrayIcon*(QObject*)> f;
    return f;
}

// Where the desktop has no tray. A QSystemTrayIcon is not even made there:
// Qt warns as soon as one exists without a tray.
class NoTrayIcon : public TrayIcon {
public:
    using TrayIcon::TrayIcon;
    bool isAvailable() const override { return false; }
    QString hint() const override { return hint_; }
    void setHint(const QString& hint) override { hint_ = hint; }
    void setIcon(const QIcon&) override {}
    void show() override { visible_ = true; }
    void hide() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setMenu(QMenu*) override {}

private:
    QString hint_;
    bool visible_ = false;
};

} // namespace

TrayIcon* createTrayIcon(QObject* owner)
{
    if (factory())
        return factory()(owner);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return new SystemTrayIcon(owner);
    return new NoTrayIcon(owner);
}

void setTrayIconFactory(std::function<TrayIcon*(QObject*)> f)
{
    factory() = std::move(f);
}

} // namespace vistrel::ui
