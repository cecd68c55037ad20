// What the window suites share: each test starts with message boxes going
// to a fake, a folder of its own that holds the settings file, and the
// program's services as they were; and ends with the windows gone and all
// of that put back, so that no test leaves anything to the next.
#pragma once

#include "forms/ProgramServices.h"
#include "toolkit/Application.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/MessageService.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace vistrel::test {

class WindowTestBase : public QObject {
protected:
    // From the suite's init().
    void startWindowTest()
    {
        savedServices_ = programServices();
        ui::setMessageService(&messages_);
        messages_.clear();
        dir_ = std::make_unique<QTemporaryDir>();
        settingsPath_ = dir_->filePath(QStringLiteral("Vistrel.ini"));
        programServices().settingsFile = [this] { return QFile::encodeName(settingsPath_).toStdString(); };
    }
    // From the suite's cleanup().
    void endWindowTest()
    {
        app_.reset();
        dir_.reset();
        ui::setMessageService(nullptr);
        programServices() = savedServices_;
    }

    ui::FakeMessageService messages_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsPath_;
    std::unique_ptr<ui::Application> app_;

private:
    ProgramServices savedServices_;
};

// A control the code has no role name for (a fixed caption, a frame), found
// by its designer name. A missing one ends the run: the test would
// otherwise read through a null pointer.
template <typename Widget>
Widget* designerWidget(const QObject* window, const char* name)
{
    auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr)
        qFatal("%s has no %s named %s", qPrintable(window->objectName()), Widget::staticMetaObject.className(), name);
    return widget;
}

// An environment variable set for a scope, and put back as it was (unset
// if it was) when the scope ends.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name)
        , before_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (before_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, before_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    QByteArray before_;
};

} // namespace vistrel::test
