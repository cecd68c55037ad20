// The toolkit's controls for the automatic export: the integer field, its
// arrows, the label that reports the mouse, the tray icon on a desktop
// without a tray, the clicks the desktop's tray reports, and a form brought
// back from the tray.
#include "toolkit/Application.h"
#include "toolkit/ClickLabel.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/Form.h"
#include "toolkit/IntEdit.h"
#include "toolkit/SystemTrayIcon.h"
#include "toolkit/TrayIcon.h"
#include "toolkit/UpDown.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vistrel::ui;

namespace {

class CountingForm : public Form {
public:
    int activations = 0;
    void FormActivate() override { ++activations; }
};

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        setMessageService(&messages_);
        messages_.clear();
    }
    void cleanup() { setMessageService(nullptr); }

    void intEditTyping_data()
    {
        // Each row starts from the text before and a caret index, sends one key press carrying the
        // typed text, and expects the text after: digits go in anywhere, while a sign goes in only
        // at index 0 and replaces a sign already there.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");

        QTest::newRow("digit") << "12" << 2 << int(Qt::Key_3) << "3" << "123";
        QTest::newRow("digit in the middle") << "12" << 1 << int(Qt::Key_7) << "7" << "172";
        QTest::newRow("backspace") << "123" << 3 << int(Qt::Key_Backspace) << "" << "12";
        QTest::newRow("letter") << "12" << 2 << int(Qt::Key_A) << "a" << "12";
        QTest::newRow("blank") << "12" << 0 << int(Qt::Key_Space) << " " << "12";
        QTest::newRow("point") << "12" << 2 << int(Qt::Key_Period) << "." << "12";
        // At index 0 in front of "12" the minus gives "-12", but at index 1 it is refused, as is a
        // second minus after a sign.
        QTest::newRow("minus at the start") << "12" << 0 << int(Qt::Key_Minus) << "-" << "-12";
        QTest::newRow("plus at the start") << "12" << 0 << int(Qt::Key_Plus) << "+" << "+12";
        QTest::newRow("minus replaces plus") << "+12" << 0 << int(Qt::Key_Minus) << "-" << "-12";
        QTest::newRow("plus replaces minus") << "-12" << 0 << int(Qt::Key_Plus) << "+" << "+12";
        QTest::newRow("minus after the start") << "12" << 1 << int(Qt::Key_Minus) << "-" << "12";
        QTest::newRow("minus after a sign") << "-12" << 1 << int(Qt::Key_Minus) << "-" << "-12";
        QTest::newRow("paste") << "12" << 2 << int(Qt::Key_V) << "\x16" << "12";
    }

    void intEditTyping()
    {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, after);

        IntEdit edit;
        edit.setText(before);
        edit.setCursorPosition(caret);
        // The event's text is what the field inserts, so it matters as much as the key code.
        const Qt::KeyboardModifiers mods = typed == QLatin1String("\x16") ? Qt::ControlModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, typed);
        QApplication::sendEvent(&edit, &press);
        QCOMPARE(edit.text(), after);
        // Even a refused character counts as handled, so the key press stops at the field and goes
        // no further up to its parents.
        QVERIFY(press.isAccepted());
    }

    void intEditLeavesDialogKeysToTheWindow()
    {
        IntEdit edit;
        edit.setText(QStringLiteral("5"));
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "\x1b");
            QApplication::sendEvent(&edit, &press);
            // Return and Escape are left unaccepted so that they travel on to the window, which
            // can then act on them.
            QVERIFY2(!press.isAccepted(), qPrintable(QString::number(key)));
        }
        QCOMPARE(edit.text(), QStringLiteral("5"));
    }

    // A read-only field ignores signs and digits alike, even at index 0, where a minus would
    // otherwise go in.
    void intEditReadOnlyKeepsItsText()
    {
        IntEdit edit;
        edit.setText(QStringLiteral("5"));
        edit.setReadOnly(true);
        edit.setCursorPosition(0);
        QTest::keyClick(&edit, Qt::Key_Minus);
        QTest::keyClick(&edit, Qt::Key_7);
        QCOMPARE(edit.text(), QStringLiteral("5"));
    }

    void intEditValue()
    {
        Form window;
        auto* edit = new IntEdit(&window);
        auto* other = new QToolButton(&window);
        other->move(0, 40);
        window.show();
        // The window must be active before the focus is moved to the other button, so that a later
        // hasFocus on the field proves the error box moved it back.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();

        edit->setText(QStringLiteral("-17"));
        QCOMPARE(edit->value(), -17);
        edit->setText(QStringLiteral("+42"));
        QCOMPARE(edit->value(), 42);
        // Valid text, with or without a sign, parses with no box; "+42" reads as 42.
        QVERIFY(messages_.calls().empty());

        // Text that is no integer gives the last valid value, after an error
        // box, with the focus in the field.
        for (const QString& bad : {QStringLiteral("4x"), QString(), QStringLiteral("-"), QStringLiteral(" 4"),
                                   QStringLiteral("99999999999")}) {
            messages_.clear();
            // The focus is moved away before each value() call, so each pass checks again that the
            // error puts it back into the field.
            other->setFocus();
            edit->setText(bad);
            // The value stays 42, the last text that parsed, however many bad texts follow.
            QCOMPARE(edit->value(), 42);
            QCOMPARE(messages_.calls().size(), size_t(1));
            const auto& box = messages_.calls().front();
            // The box text quotes the rejected input as it stands, even when that input is empty.
            QCOMPARE(box.text, QStringLiteral("\"%1\" stellt keine gültige Integerzahl dar.").arg(bad));
            QCOMPARE(box.icon, MessageIcon::Error);
            QCOMPARE(box.title, Application::title());
            QVERIFY(edit->hasFocus());
        }
    }

    void upDownStepsWithinItsRange()
    {
        QWidget parent;
        auto* edit = new IntEdit(&parent);
        edit->setGeometry(144, 184, 30, 21);
        auto* arrows = new UpDown(&parent);
        arrows->resize(15, 21);
        arrows->setMinimum(1);
        arrows->setMaximum(60);
        arrows->setPosition(2);
        arrows->setAssociate(edit);
        // Setting the associate moves the arrows to the field's right edge, at x = 144 + 30 = 174,
        // at the field's y and height, and writes the position 2 into the field.
        QCOMPARE(arrows->geometry(), QRect(174, 184, 15, 21));
        QCOMPARE(edit->text(), QStringLiteral("2"));

        // Seventy clicks from 2 are more than the 58 steps needed, so the position stops at the
        // maximum of 60.
        for (int i = 0; i < 70; ++i)
            arrows->upButton()->click();
        QCOMPARE(arrows->position(), 60);
        QCOMPARE(edit->value(), 60);

        // Arrow keys typed in the field step the associated arrows, and the field's text follows.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(edit->text(), QStringLiteral("59"));
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->text(), QStringLiteral("60"));

        for (int i = 0; i < 70; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(arrows->position(), 1);
        arrows->downButton()->click();
        QCOMPARE(edit->text(), QStringLiteral("1"));

        // A position below the minimum is clamped to 1 without raising an error box.
        arrows->setPosition(0);
        QCOMPARE(arrows->position(), 1);
        QVERIFY(messages_.calls().empty());
    }

    void clickLabelReportsTheClickBeforeTheRelease()
    {
        ClickLabel label;
        label.setText(QStringLiteral("help-file"));
        label.adjustSize();
        QStringList seen;
        connect(&label, &ClickLabel::mouseDown, this, [&] { seen << QStringLiteral("down"); });
        connect(&label, &ClickLabel::mouseUp, this, [&] { seen << QStringLiteral("up"); });
        connect(&label, &ClickLabel::clicked, this, [&] { seen << QStringLiteral("click"); });

        QTest::mouseClick(&label, Qt::LeftButton);
        // The click signal comes between down and up, so a handler for the click runs while the
        // button is still held.
        QCOMPARE(seen, QStringList({"down", "click", "up"}));

        // Released elsewhere, or with the other button: no click.
        seen.clear();
        QTest::mousePress(&label, Qt::LeftButton);
        // The release lands 5 pixels past the label's right edge, so the press yields down and up
        // but no click.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() + 5, 2));
        QTest::mouseClick(&label, Qt::RightButton);
        QCOMPARE(seen, QStringList({"down", "up", "down", "up"}));
    }

    void withoutATrayTheIconIsNeverMade()
    {
        // The headless platform has no tray, and a QSystemTrayIcon made there
        // warns (fatally, in these tests).
        setTrayIconFactory({});
        QObject owner;
        TrayIcon* icon = createTrayIcon(&owner);
        QCOMPARE(icon->parent(), &owner);
        QVERIFY(!icon->isAvailable());
        icon->setHint(QStringLiteral("hint"));
        icon->show();
        QVERIFY(icon->isVisible());
        icon->hide();
        QVERIFY(!icon->isVisible());
        QCOMPARE(icon->hint(), QStringLiteral("hint"));
    }

    // What Qt's tray icon reports, as the X11 tray reports it: a left click
    // (Trigger) and a double click are a click of ours, the middle and the
    // right button are not; and a click comes only after the tray's own
    // event, since removing the icon destroys the window it arrived in.
    void theDesktopsTrayReportsOnlyLeftClicksAndThoseAfterItsEvent_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<int>("clicks");
        QTest::newRow("click") << QSystemTrayIcon::Trigger << 1;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << 1;
        QTest::newRow("middle button") << QSystemTrayIcon::MiddleClick << 0;
        QTest::newRow("menu") << QSystemTrayIcon::Context << 0;
        QTest::newRow("unknown") << QSystemTrayIcon::Unknown << 0;
    }
    void theDesktopsTrayReportsOnlyLeftClicksAndThoseAfterItsEvent()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(int, clicks);
        QObject owner;
        SystemTrayIcon icon(&owner);
        // SystemTrayIcon owns a QSystemTrayIcon as a child, and the test emits that child's signal
        // to play the part of the desktop's tray.
        auto* desktops = icon.findChild<QSystemTrayIcon*>();
        QVERIFY(desktops != nullptr);
        QSignalSpy activated(&icon, &TrayIcon::activated);
        emit desktops->activated(reason);
        // Nothing reaches our signal during the emit itself; the click is passed on only after
        // control returns to the event loop.
        QCOMPARE(activated.size(), 0);
        QTest::qWait(20);
        QCOMPARE(activated.size(), clicks);
    }

    void aFormBroughtBackIsActivated()
    {
        // Whatever had the focus last (the form itself, a modal dialog since
        // hidden, another program), coming back from the tray is an
        // activation, and the window system's later report adds none.
        Application app;
        CountingForm* form = nullptr;
        CountingForm* dialog = nullptr;
        // createForm fills each pointer with a new form.
        app.createForm(form);
        app.createForm(dialog);

        form->showForm();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->hideForm();
        app.bringBack(form);
        QVERIFY(form->isVisible());
        // bringBack counts as one activation at once, without waiting for the window system.
        QCOMPARE(form->activations, 1);
        // The window system's later report of the activation, if one arrives in these 50 ms, must
        // not add a second.
        QTest::qWait(50);
        QCOMPARE(form->activations, 1);

        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->showForm();
        dialog->hideForm();
        form->hideForm();
        // This reports that no window of the program has the focus, as when another program took
        // it.
        app.activation().focusWindowChanged(nullptr);
        app.bringBack(form);
        // Even after a hidden modal dialog and a loss of focus, the return from the tray adds
        // exactly one activation.
        QCOMPARE(form->activations, 2);
    }

    void aClosingWindowLeavesAMinimisedWorkingWindowAlone()
    {
        // Handing the focus to a minimised window makes the window manager
        // restore it, as if the user had.
        Application app;
        CountingForm* working = nullptr;
        CountingForm* dialog = nullptr;
        app.createForm(working);
        app.createForm(dialog);
        // The working form is the one the focus would go back to when another window closes.
        app.setWorkingForm(working);

        working->showForm();
        dialog->showForm();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        working->showMinimized();
        dialog->hideForm();
        // While the working form is minimised, closing the dialog does not hand it the focus, so
        // the last window is still the dialog's.
        QCOMPARE(app.activation().lastWindow(), dialog->windowHandle());

        working->showNormal();
        dialog->showForm();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->hideForm();
        // Once the working form is back to normal, closing the dialog makes it the last window.
        QCOMPARE(app.activation().lastWindow(), working->windowHandle());
    }

private:
    // Installed in init and removed in cleanup, so each test sees only the message boxes that it
    // raised itself.
    FakeMessageService messages_;
};

// Called by the test runner; it returns qExec's result, which is zero only when every test
// function passed.
int runControlsTest(int argc, char** argv)
{
    ControlsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ControlsTest.moc"
