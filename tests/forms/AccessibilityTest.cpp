// What the windows tell a screen reader, through Qt's accessibility API, the
// layer the AT-SPI bridge reads: roles, names and values of the program's own
// widgets, the events they send as the user works, and that the keyboard
// alone reaches every control and leaves every window.
#include "../core/BmpWriter.h"
#include "ModalWait.h"
#include "core/FakeInstallPathSource.h"
#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/CreditsWindow.h"
#include "forms/FormCreation.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/MainWindow.h"
#include "forms/NewFolderDialog.h"
#include "forms/OutputFolderDialog.h"
#include "WindowTestBase.h"
#include "forms/ProgramServices.h"
#include "forms/SplashWindow.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Application.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/FakeShellOpenService.h"
#include "toolkit/FakeUserNameService.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace vistrel::ui;

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// From Qt 6.8 an announcement event exists; older builds fall back to Alert, and the Enter test
// counts whichever of the two is in use.
constexpr QAccessible::Event kAnnounced = QAccessible::Announcement;
#else
constexpr QAccessible::Event kAnnounced = QAccessible::Alert;
#endif

// One accessibility event as the spy received it; value is filled only for ValueChanged events and
// stays invalid otherwise.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    int child;
    QVariant value;
};

// A function-local static, so the store exists as soon as the spy records into it; init clears it
// before each test, and tests clear it again just before the action they check.
std::vector<Heard>& heard()
{
    static std::vector<Heard> events;
    return events;
}

// The spy installed in initTestCase. It records every event Qt would pass on to a screen reader,
// and copies the new value only from value-change events, the one type here that carries one.
void listen(QAccessibleEvent* event)
{
    QVariant value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    heard().push_back({event->type(), event->object(), event->child(), value});
}

// Whether `object` sent an event of this type, for this child (-1: itself).
bool wasHeard(QAccessible::Event type, QObject* object, int child = -1)
{
    // A linear scan that ignores order and repeats, so any single matching event is enough.
    for (const Heard& h : heard()) {
        if (h.type == type && h.object == object && h.child == child)
            return true;
    }
    return false;
}

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every name in a window's tree of interfaces that starts or ends in a blank.
void collectPaddedNames(QAccessibleInterface* iface, QStringList& found)
{
    // An invisible interface is skipped together with its whole subtree, so hidden panes never
    // count.
    if (iface == nullptr || iface->state().invisible)
        return;
    const QString name = iface->text(QAccessible::Name);
    // A name that differs from its trimmed form has a leading or trailing blank; the entry holds
    // the quoted name and the object's objectName, or an empty second part for an interface
    // without an object.
    if (name != name.trimmed())
        found << QStringLiteral("\"%1\" (%2)").arg(name, iface->object() != nullptr ? iface->object()->objectName() : QString());
    for (int i = 0; i < iface->childCount(); ++i)
        collectPaddedNames(iface->child(i), found);
}

QStringList paddedNames(QWidget* window)
{
    QStringList found;
    collectPaddedNames(accessible(window), found);
    return found;
}

using vistrel::test::whenModal;

// Shows the form modally and runs `whileOpen` inside the run; the run must
// have ended when that returns (the test presses Esc in there).
void runModal(Form* form, const std::function<void()>& whileOpen)
{
    // Set only at the end of the callback, so the QVERIFY below proves the callback ran inside the
    // modal run.
    bool ran = false;
    whenModal(form, [&] {
        whileOpen();
        ran = true;
        // A window the callback left open with no result is closed here, so showModal returns and
        // the warning shows instead of a hang.
        if (form->isModalRunning() && form->modalResult() == mrNone) {
            QWARN("the window was left open");
            form->closeForm();
        }
    });
    // A window that never opened or never closed fails the test, not the run.
    QTimer stuck;
    // Fallback after five seconds: a window still modal then is aborted, so showModal returns and
    // QVERIFY(ran) can report the failure.
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, form, [form] {
        if (form->isModalRunning())
            form->setModalResult(mrAbort);
    });
    stuck.start(5000);
    // Blocks until the modal run ends; whenModal's callback runs while it waits.
    form->showModal();
    QVERIFY(ran);
}

// Asks for an action as a screen reader does; it runs once the request is answered.
void act(QAccessibleInterface* iface, const QString& action)
{
    // The interface must offer actions. processEvents lets the queued effect of the action run
    // before the caller checks its result.
    iface->actionInterface()->doAction(action);
    QCoreApplication::processEvents();
}

// Esc, where the keyboard's input goes in the window: its focused control.
void pressEsc(QWidget* window)
{
    // Falls back to the window itself when nothing in it has the focus.
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_Escape);
}

// The widgets the Tab key visits from the window's focus on, until it comes back.
QList<QWidget*> tabOrder(QWidget* window, int steps)
{
    // Stops early once the focus is gone or has left the window, so the list can be shorter than
    // steps. When steps equals the length of the cycle, the focus ends on the widget it started
    // from.
    QList<QWidget*> seen;
    for (int i = 0; i < steps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != window)
            break;
        seen << focus;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return seen;
}

} // namespace

class AccessibilityTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The offscreen platform has no bridge that Qt would pass events to.
        setAccessibilitySpy(listen);
    }
    void cleanupTestCase()
    {
        // Removes the spy so that events after the last test are not recorded.
        setAccessibilitySpy({});
    }
    void init()
    {
        // The fake services and the program services are all in place before createAllForms runs.
        startWindowTest();
        setUserNameService(&userName_);
        setShellOpenService(&opener_);
        heard().clear();
        hl_ = dir_->filePath(QStringLiteral("Half-Life"));
        out_ = dir_->filePath(QStringLiteral("shots"));
        program_ = dir_->filePath(QStringLiteral("program"));
        for (const QString& d : {hl_, out_, program_})
            QVERIFY(QDir().mkpath(d));
        // Three 4x3 grey pictures, 36 bytes of BGR each, so the list holds exactly three entries,
        // a, b and c in that order.
        for (const char* name : {"a_shot.bmp", "b_shot.bmp", "c_shot.bmp"}) {
            const std::vector<std::uint8_t> bgr(4 * 3 * 3, 0x80);
            vistrel::test::writeFile(QFile::encodeName(hl_ + QLatin1Char('/') + QLatin1String(name)).toStdString(),
                                     vistrel::test::makeBmp24(4, 3, bgr));
        }
        // Help files are looked up in the temporary program folder, and install paths come from a
        // fake source.
        programServices().helpFolders = [this] { return QStringList{program_}; };
        programServices().installPathSource = [] { return std::make_unique<vistrel::FakeInstallPathSource>(); };

        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        // Form8's handOverTimer is stopped so that it cannot fire while a test runs.
        Form8->handOverTimer->stop();
        // Both folders point into the temporary directory, so exports and listings touch no real
        // files.
        Form1->state->setOutputFolder(QFile::encodeName(out_).toStdString());
        Form1->state->setHalfLifeFolder(QFile::encodeName(hl_).toStdString());
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // A first window has no window of ours before it to come from.
        if (!Form1->screenshotList->files().hasDirectory())
            Form1->FormActivate();
        // Exactly the three pictures written above, whichever path filled the list.
        QCOMPARE(Form1->screenshotList->files().count(), 3);
    }
    void cleanup()
    {
        endWindowTest();
        setUserNameService(nullptr);
        setShellOpenService(nullptr);
    }

    void screenshotListIsAListOfItsEntries()
    {
        FileListBox* list = Form1->screenshotList;
        QAccessibleInterface* iface = accessible(list);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Screenshots"));
        QVERIFY(iface->state().multiSelectable);
        // One child per entry; each index must return the same interface every time, checked
        // inside the loop.
        QCOMPARE(iface->childCount(), 3);
        const QStringList names{QStringLiteral("a_shot.bmp"), QStringLiteral("b_shot.bmp"), QStringLiteral("c_shot.bmp")};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* entry = iface->child(i);
            QCOMPARE(entry->role(), QAccessible::ListItem);
            QCOMPARE(entry->text(QAccessible::Name), names[i]);
            QCOMPARE(iface->indexOfChild(entry), i);
            QCOMPARE(entry->parent(), iface);
            // The same entry is the same object for the screen reader.
            QCOMPARE(iface->child(i), entry);
        }

        // The arrows move the focus and the selection, and say so.
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        heard().clear();
        // Down from entry 0 moves both focus and selection to entry 1, heard as child 1 of the
        // list, and the map label follows with the file's name without its extension.
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(wasHeard(QAccessible::Focus, list, 1));
        QVERIFY(wasHeard(QAccessible::SelectionAdd, list, 1));
        QAccessible::State state = iface->child(1)->state();
        QVERIFY(state.focused && state.selected);
        QVERIFY(!iface->child(0)->state().focused);
        QCOMPARE(iface->focusChild(), iface->child(1));
        QCOMPARE(Form1->mapValue->accessibleName(), QStringLiteral("Map: b_shot"));

        heard().clear();
        // Up moves back: the selection leaves entry 1 and arrives at entry 0, and each change is
        // its own event.
        QTest::keyClick(list, Qt::Key_Up);
        QVERIFY(wasHeard(QAccessible::Focus, list, 0));
        QVERIFY(wasHeard(QAccessible::SelectionRemove, list, 1));
        QVERIFY(wasHeard(QAccessible::SelectionAdd, list, 0));

        // A click says so too.
        heard().clear();
        // rowRect is in viewport coordinates, hence the click on the viewport at the centre of row
        // 2.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(2).center());
        QVERIFY(wasHeard(QAccessible::Focus, list, 2));
        QVERIFY(wasHeard(QAccessible::SelectionAdd, list, 2));

        // The toggle action marks one more entry, as Ctrl+click does, and the
        // preview follows it.
        QAccessibleActionInterface* actions = iface->child(0)->actionInterface();
        QVERIFY(actions != nullptr);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // The toggle adds entry 0 while entry 2 stays marked, and the preview switches to entry 0;
        // a second toggle unmarks it again.
        act(iface->child(0), QAccessibleActionInterface::toggleAction());
        QVERIFY(list->files().isMarked(0));
        QVERIFY(list->files().isMarked(2));
        QVERIFY(iface->child(0)->state().selected);
        QCOMPARE(Form1->mapValue->accessibleName(), QStringLiteral("Map: a_shot"));
        act(iface->child(0), QAccessibleActionInterface::toggleAction());
        QVERIFY(!list->files().isMarked(0));
    }

    void listShowsItsFocusHoweverItCame()
    {
        // Not only after Tab: the list also gets the focus back with its
        // window (from the tray, from another program).
        FileListBox* list = Form1->screenshotList;
        // ActiveWindowFocusReason imitates the window getting its focus back rather than a Tab.
        // Row images with and without the list's focus are compared, so the focused row must paint
        // differently.
        Form1->deleteAfterExportBox->setFocus(Qt::ActiveWindowFocusReason);
        QTRY_VERIFY(Form1->deleteAfterExportBox->hasFocus());
        const QImage without = list->grab().toImage();
        list->setFocus(Qt::ActiveWindowFocusReason);
        QTRY_VERIFY(list->hasFocus());
        const QImage with = list->grab().toImage();
        // The focused row's rectangle is shifted by the viewport's offset, because grab() images
        // the whole list widget and not only its viewport.
        const QRect row = list->rowRect(list->files().focused()).translated(list->viewport()->pos());
        QVERIFY(with.copy(row) != without.copy(row));
    }

    void mainWindowNamesAndValues()
    {
        struct Case {
            QWidget* widget;
            QAccessible::Role role;
            QString name;
            QString value;
        };
        // The button's caption ends in a blank, but its accessible name in the table has none; the
        // caption is compared again after the loop to prove only the name was trimmed.
        const QString caption = Form1->exportSelectedButton->text();
        QVERIFY(caption.endsWith(QLatin1Char(' ')));
        const std::vector<Case> cases{
            {Form1->halfLifeFolderDisplay, QAccessible::EditableText, QStringLiteral("Half-Life Directory"), hl_},
            {Form1->outputFolderDisplay, QAccessible::EditableText,
             QStringLiteral("The directory, in which the screenshots will be exported."), out_},
            {Form1->progressGauge, QAccessible::ProgressBar, QStringLiteral("Output-Progress"), QStringLiteral("0%")},
            {Form1->preview, QAccessible::Graphic, QStringLiteral("Preview"), QString()},
            {Form1->statusBar, QAccessible::StatusBar, QString(), QString()},
            {Form1->exportSelectedButton, QAccessible::Button, QStringLiteral("Export the selected screenshots"),
             QString()},
            {Form1->exportAllButton, QAccessible::Button, QStringLiteral("Export all screenshots"), QString()},
            {Form1->automaticExportButton, QAccessible::Button, QStringLiteral("Automatic export"), QString()},
            {Form1->stopAutomaticExportButton, QAccessible::Button, QStringLiteral("Stop automatic export"), QString()},
        };
        // Role, Name and Value are compared exactly for each widget; an empty QString in the table
        // requires empty text.
        for (const Case& c : cases) {
            QAccessibleInterface* iface = accessible(c.widget);
            QVERIFY2(iface != nullptr, qPrintable(c.widget->objectName()));
            QCOMPARE(iface->role(), c.role);
            QCOMPARE(iface->text(QAccessible::Name), c.name);
            QCOMPARE(iface->text(QAccessible::Value), c.value);
        }
        // The caption keeps its blank.
        QCOMPARE(Form1->exportSelectedButton->text(), caption);
        // No visible name anywhere in the main window may start or end with a blank.
        QCOMPARE(paddedNames(Form1), QStringList());

        QAccessibleInterface* bar = accessible(Form1->statusBar);
        // Four panes: 0 the version line, 1 hidden, 2 the export count; pane 3 is not checked.
        QCOMPARE(bar->childCount(), 4);
        QCOMPARE(bar->child(0)->text(QAccessible::Name), QStringLiteral("Vistrel 1.0 (First Release)"));
        QCOMPARE(bar->child(2)->text(QAccessible::Name), QStringLiteral("0 Screenshots have been exported"));
        QVERIFY(bar->child(1)->state().invisible);

        // The full view is told apart from the main window.
        QVERIFY(accessible(Form3)->text(QAccessible::Name) != accessible(Form1)->text(QAccessible::Name));
    }

    void exportMovesTheGaugeAndTheCount()
    {
        heard().clear();
        // The export has finished by the next line, as the three copied files show.
        Form1->onExportAll();
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 3);

        QAccessibleInterface* gauge = accessible(Form1->progressGauge);
        QAccessibleValueInterface* value = gauge->valueInterface();
        QVERIFY(value != nullptr);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        QList<int> values;
        // With three files the gauge steps in thirds, 33, 66 and 100, and then drops back to 0.
        for (const Heard& h : heard()) {
            if (h.type == QAccessible::ValueChanged && h.object == Form1->progressGauge)
                values << h.value.toInt();
        }
        // The export empties the gauge when it is done.
        QCOMPARE(values, (QList<int>{33, 66, 100, 0}));
        QCOMPARE(value->currentValue().toInt(), 0);

        // NameChanged on child 2 of the status bar is the count pane's update.
        QVERIFY(wasHeard(QAccessible::NameChanged, Form1->statusBar, 2));
        QCOMPARE(accessible(Form1->statusBar)->child(2)->text(QAccessible::Name),
                 QStringLiteral("3 Screenshots have been exported"));
    }

    // A screen reader that gets more than a few dozen events at once drops
    // them, and with them the result said after the batch: a batch of 30
    // selects, counts and moves the gauge without a flood, and the count's
    // last value is still told.
    void aLongExportDoesNotFloodAScreenReader()
    {
        // Thirty more pictures, many00 to many29, with two-digit names, making 33 entries with the
        // three from init.
        for (int i = 0; i < 30; ++i) {
            const std::vector<std::uint8_t> bgr(4 * 3 * 3, 0x40);
            vistrel::test::writeFile(QFile::encodeName(hl_ + QStringLiteral("/many%1.bmp").arg(i, 2, 10, QLatin1Char('0')))
                                         .toStdString(),
                                     vistrel::test::makeBmp24(4, 3, bgr));
        }
        Form1->onRefresh();
        QCOMPARE(Form1->screenshotList->files().count(), 33);
        heard().clear();
        Form1->onExportAll();
        QCOMPARE(QDir(out_).entryList(QDir::Files).size(), 33);

        int selection = 0, values = 0, counts = 0;
        for (const Heard& h : heard()) {
            // Focus events on the list are not counted; every other list event, every gauge event
            // and every status-bar event is.
            selection += h.object == Form1->screenshotList && h.type != QAccessible::Focus ? 1 : 0;
            values += h.object == Form1->progressGauge ? 1 : 0;
            counts += h.object == Form1->statusBar ? 1 : 0;
        }
        // Fewer than 30 events across an export of 33 files, so the updates come in batches rather
        // than one per file.
        QVERIFY2(selection + values + counts < 30,
                 qPrintable(QStringLiteral("%1 selection, %2 gauge and %3 status events").arg(selection).arg(values).arg(counts)));
        // The count's last change is told once the quarter second is over.
        QTRY_VERIFY(std::count_if(heard().begin(), heard().end(), [](const Heard& h) {
                        // At least two name changes of the status bar; QTRY_VERIFY keeps polling,
                        // so the delayed last one has time to arrive.
                        return h.object == Form1->statusBar && h.type == QAccessible::NameChanged;
                    }) >= 2);
        QCOMPARE(accessible(Form1->statusBar)->child(2)->text(QAccessible::Name),
                 QStringLiteral("33 Screenshots have been exported"));
    }

    void theMainWindowIsAFrameAndEnterPressesTheDefaultItShows()
    {
        // The main window reports the Window role, while Form5 and Form2 report Dialog.
        QCOMPARE(accessible(Form1)->role(), QAccessible::Window);
        QCOMPARE(accessible(Form5)->role(), QAccessible::Dialog);
        QCOMPARE(accessible(Form2)->role(), QAccessible::Dialog);

        // Collects the Name of every push button in Form1 that reports itself as the default.
        auto defaults = [] {
            QStringList names;
            for (QPushButton* b : Form1->findChildren<QPushButton*>()) {
                if (accessible(b)->state().defaultButton)
                    names << accessible(b)->text(QAccessible::Name);
            }
            return names;
        };
        const QStringList exportSelected{QStringLiteral("Export the selected screenshots")};
        QVERIFY(Form1->isVisible());
        Form1->onRefresh();
        // selectAllButton is enabled only once the refreshed list has entries.
        QTRY_VERIFY(Form1->selectAllButton->isEnabled());
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        Form1->selectAllButton->setFocus();
        QTRY_VERIFY(Form1->selectAllButton->hasFocus());
        // A button with the focus is pressed by Enter, but is no default.
        QCOMPARE(defaults(), exportSelected);
        // Return on the focused button presses it and marks every entry, while the default
        // reported before and after stays the export button.
        QTest::keyClick(Form1->selectAllButton, Qt::Key_Return);
        QCOMPARE(Form1->screenshotList->files().markedCount(), Form1->screenshotList->files().count());
        Form1->screenshotList->setFocus();
        QTRY_VERIFY(Form1->screenshotList->hasFocus());
        QCOMPARE(defaults(), exportSelected);
        heard().clear();
        // Return in the list reaches the default export action; afterwards nothing is marked, and
        // exactly one announcement event was sent.
        QTest::keyClick(Form1->screenshotList, Qt::Key_Return);
        // Exported, unmarked, and said once.
        QCOMPARE(Form1->screenshotList->files().markedCount(), 0);
        int said = 0;
        for (const Heard& h : heard()) {
            if (h.type == kAnnounced)
                ++said;
        }
        QCOMPARE(said, 1);
    }

    void fullViewIsLeftWithEsc()
    {
        // Entry 0 is chosen so the full view has a picture to show.
        Form1->screenshotList->clickEntry(0, false);
        Form1->onFullView();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QCOMPARE(accessible(Form3)->text(QAccessible::Name), QStringLiteral("Full view"));
        // The full view shares the main window's title but has its own accessible name.
        QCOMPARE(Form3->windowTitle(), Form1->windowTitle());
        pressEsc(Form3);
        QVERIFY(!Form3->isVisible());
        // As after a click on the picture: the preview is back.
        QVERIFY(Form1->preview->isVisible());
    }

    void escPressesTheAbortButtonOfEveryDialog_data()
    {
        // unit is the number in the form's name and the index into the forms array in the test.
        QTest::addColumn<int>("unit");
        QTest::newRow("Half-Life directory, Cancel") << 2;
        QTest::newRow("output directory, Back") << 4;
        QTest::newRow("automatic export, Back") << 5;
        QTest::newRow("About, Close") << 6;
        QTest::newRow("help, Close") << 9;
        QTest::newRow("credits, X") << 10;
    }

    void escPressesTheAbortButtonOfEveryDialog()
    {
        QFETCH(int, unit);
        // Indexed by form number; nullptr fills the numbers that have no row here.
        Form* const forms[] = {nullptr, nullptr, Form2, nullptr, Form4, Form5, Form6, nullptr, nullptr, Form9, Form10};
        Form* form = forms[unit];
        bool pressed = false;
        // While the dialog is modal, its names are checked for blanks, then Esc goes to its
        // focused control.
        whenModal(form, [&] {
            QCOMPARE(paddedNames(form), QStringList());
            pressEsc(form);
            pressed = true;
        });
        QTimer stuck;
        stuck.setSingleShot(true);
        // Fallback after five seconds: a dialog that Esc did not close ends with mrAbort, and the
        // comparison below fails.
        connect(&stuck, &QTimer::timeout, form, [form] { form->setModalResult(mrAbort); });
        stuck.start(5000);
        // The dialogs give the abort-style button's result.
        QCOMPARE(form->showModal(), int(mrCancel));
        QVERIFY(pressed);
        QVERIFY(!form->isVisible());
        // Esc must not have started the automatic export clock or changed either stored folder.
        QVERIFY(!Form1->automaticExport->clock().isActive());
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(Form1->state->outputFolder())), out_);
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(Form1->state->halfLifeFolder())), hl_);
    }

    void folderCreationClosesWithEsc()
    {
        // Form7 is shown without a modal run; Esc must hide it, and the typed name must not become
        // a folder.
        Form7->showForm();
        QVERIFY(Form7->isVisible());
        QTest::keyClicks(Form7->nameField, QStringLiteral("new"));
        pressEsc(Form7);
        QVERIFY(!Form7->isVisible());
        QVERIFY(!QDir(out_ + QStringLiteral("/new")).exists());
    }

    void intervalIsASpinButton()
    {
        runModal(Form5, [&] {
            QAccessibleInterface* spin = accessible(Form5->minutesField);
            QCOMPARE(spin->role(), QAccessible::SpinBox);
            QCOMPARE(spin->text(QAccessible::Name), QStringLiteral("minutes"));
            // The caption is its label, as a screen reader says it first.
            const auto labels = spin->relations(QAccessible::Label);
            QVERIFY(std::any_of(labels.begin(), labels.end(), [](const auto& relation) {
                return relation.first->text(QAccessible::Name) == QStringLiteral("Export the screenshots all");
            }));
            QAccessibleValueInterface* value = spin->valueInterface();
            QVERIFY(value != nullptr);
            // The interval starts at 2 minutes and lies within 1 to 60.
            QCOMPARE(value->currentValue().toInt(), 2);
            QCOMPARE(value->minimumValue().toInt(), 1);
            QCOMPARE(value->maximumValue().toInt(), 60);

            heard().clear();
            // The up arrow raises the value to 3 and sends ValueChanged; the decrease action
            // brings it back to 2, read through the up-down's position.
            QTest::keyClick(Form5->minutesField, Qt::Key_Up);
            QCOMPARE(value->currentValue().toInt(), 3);
            QVERIFY(wasHeard(QAccessible::ValueChanged, Form5->minutesField));
            spin->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
            QCOMPARE(Form5->minutesUpDown->position(), 2);
            // 99 set through the value interface is clamped to the maximum, 60; 2 is then restored
            // for what follows.
            value->setCurrentValue(99);
            QCOMPARE(Form5->minutesField->text(), QStringLiteral("60"));
            value->setCurrentValue(2);

            QCOMPARE(accessible(Form5->minutesUpDown->upButton())->text(QAccessible::Name), QStringLiteral("Up"));
            QCOMPARE(accessible(Form5->minutesUpDown->downButton())->text(QAccessible::Name), QStringLiteral("Down"));

            // The help link is reached with Tab and opens the help with Space.
            QAccessibleInterface* link = accessible(Form5->helpFileLink);
            QCOMPARE(link->role(), QAccessible::Link);
            QCOMPARE(link->text(QAccessible::Name), QStringLiteral("help-file"));
            // A busy machine hands the dialog its focus late.
            QTRY_COMPARE(QApplication::focusWidget(), Form5->minutesField);
            // Five Tabs from the minutes field pass all five controls in order, and the fifth
            // brings the focus back to the field.
            const QList<QWidget*> order = tabOrder(Form5, 5);
            QCOMPARE(order, (QList<QWidget*>{Form5->minutesField, Form5->startWithSessionBox, Form5->activateButton,
                                             Form5->backButton, Form5->helpFileLink}));
            QCOMPARE(QApplication::focusWidget(), Form5->minutesField);
            // Esc goes to the active modal widget, which ends runModal's run.
            pressEsc(QApplication::activeModalWidget());
        });
    }

    void helpLanguageAnswersEveryAction()
    {
        // Writes a help file into the program folder that helpFolders returns, one file per
        // language, with CRLF endings.
        auto write = [this](const char* name, const QByteArray& text) {
            QFile f(program_ + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("ReadMe.txt", "English help\r\n");
        write("LiesMich.txt", "Deutsche Hilfe\r\n");
        runModal(Form9, [&] {
            QAccessibleInterface* german = accessible(Form9->germanButton);
            QCOMPARE(german->text(QAccessible::Name), QStringLiteral("German"));
            QVERIFY(german->state().checkable);
            QVERIFY(!german->state().checked);
            // The toggle of a screen reader is a press: the German text comes.
            act(german, QAccessibleActionInterface::toggleAction());
            QVERIFY(Form9->germanButton->isChecked());
            QVERIFY(german->state().checked);
            QVERIFY(Form9->helpText->toPlainText().contains(QStringLiteral("Deutsche Hilfe")));
            QAccessibleInterface* english = accessible(Form9->englishButton);
            QCOMPARE(english->text(QAccessible::Name), QStringLiteral("English"));
            // The press action on English switches the text back.
            act(english, QAccessibleActionInterface::pressAction());
            QVERIFY(Form9->helpText->toPlainText().contains(QStringLiteral("English help")));

            // Tab reaches the flag that is down, as with any group of which
            // one is chosen; the arrows go to the other, Space presses it.
            Form9->helpText->setFocus();
            // Three Tabs from the text: of the two flags only the checked one, English, is in the
            // chain, followed by Close.
            const QList<QWidget*> order = tabOrder(Form9, 3);
            QCOMPARE(order, (QList<QWidget*>{Form9->helpText, Form9->englishButton, Form9->closeButton}));
            Form9->englishButton->setFocus();
            // The right arrow moves the focus to the German flag without checking it; Space then
            // checks it and loads the German text.
            QTest::keyClick(Form9->englishButton, Qt::Key_Right);
            QCOMPARE(QApplication::focusWidget(), Form9->germanButton);
            QTest::keyClick(Form9->germanButton, Qt::Key_Space);
            QVERIFY(Form9->germanButton->isChecked());
            QVERIFY(Form9->helpText->toPlainText().contains(QStringLiteral("Deutsche Hilfe")));
            pressEsc(QApplication::activeModalWidget());
        });
    }

    void aboutLinksAndCreditsAreReachedWithTheKeyboard()
    {
        // The fake user name is set before the About window opens.
        userName_.setName(QStringLiteral("gordon"));
        runModal(Form6, [&] {
            // The Close button holds the focus when the window opens.
            QCOMPARE(QApplication::focusWidget(), Form6->closeButton);
            QCOMPARE(paddedNames(Form6), QStringList());
            QCOMPARE(accessible(Form6->productSiteLink)->role(), QAccessible::Link);
            QCOMPARE(accessible(Form6->productSiteLink)->text(QAccessible::Name),
                     QStringLiteral("The Vistrel Website"));
            QCOMPARE(accessible(Form6->creditsLink)->text(QAccessible::Name), QStringLiteral("Vistrel"));

            // Four Tabs from Close pass the three links and come back to Close.
            const QList<QWidget*> order = tabOrder(Form6, 4);
            QCOMPARE(order, (QList<QWidget*>{Form6->closeButton, Form6->creditsLink, Form6->productSiteLink,
                                             Form6->makerSiteLink}));
            QCOMPARE(QApplication::focusWidget(), Form6->closeButton);

            // A link opens with Enter, or with the screen reader's press.
            Form6->productSiteLink->setFocus();
            // Enter on one link and the press action on another each make one request to the fake
            // opener, so two are recorded, and the About window stays open.
            QTest::keyClick(Form6->productSiteLink, Qt::Key_Return);
            act(accessible(Form6->makerSiteLink), QAccessibleActionInterface::pressAction());
            QCOMPARE(opener_.opened().size(), 2);
            QVERIFY(Form6->isVisible());

            // The product name opens the credits, whose "X" is "Close".
            bool creditsSeen = false;
            // Registered before the Space press that opens Form10 modally inside Form6's run; its
            // callback closes Form10 with Esc so the press returns.
            whenModal(Form10, [&] {
                QCOMPARE(accessible(Form10)->text(QAccessible::Name), QStringLiteral("Credits"));
                QCOMPARE(accessible(Form10->closeCrossButton)->text(QAccessible::Name), QStringLiteral("Close"));
                QCOMPARE(Form10->closeCrossButton->text(), QStringLiteral("X"));
                // The X button takes the focus from Tab.
                QVERIFY(Form10->closeCrossButton->focusPolicy() & Qt::TabFocus);
                QCOMPARE(paddedNames(Form10), QStringList());
                creditsSeen = true;
                pressEsc(QApplication::activeModalWidget());
            });
            Form6->creditsLink->setFocus();
            QTest::keyClick(Form6->creditsLink, Qt::Key_Space);
            QVERIFY(creditsSeen);
            QVERIFY(!Form10->isVisible());
            QVERIFY(Form6->isVisible());
            pressEsc(QApplication::activeModalWidget());
        });
    }

    void directoryTreeIsATree()
    {
        runModal(Form4, [&] {
            DirectoryTree* tree = Form4->folderTree;
            // Shows the temporary directory, whose three subfolders are listed right after its own
            // row.
            tree->setDirectory(QFile::encodeName(dir_->path()).toStdString());
            QAccessibleInterface* iface = accessible(tree);
            QCOMPARE(iface->role(), QAccessible::Tree);
            QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Folders"));
            // directoryRow is the row of the shown folder. Its ancestors fill the rows above it
            // from the root, which is row 0, expanded and described as level 1.
            const int here = tree->directoryRow();
            QCOMPARE(iface->childCount(), tree->count());
            QAccessibleInterface* current = iface->child(here);
            QCOMPARE(current->role(), QAccessible::TreeItem);
            QCOMPARE(current->text(QAccessible::Name), QDir(dir_->path()).dirName());
            QVERIFY(current->state().expandable && current->state().expanded);
            QVERIFY(iface->child(0)->state().expanded);
            QCOMPARE(iface->child(0)->text(QAccessible::Description), QStringLiteral("Level 1, /"));
            // The folders inside, in the order a file list has: Half-Life, program, shots.
            QAccessibleInterface* inside = iface->child(here + 1);
            QCOMPARE(inside->text(QAccessible::Name), QStringLiteral("Half-Life"));
            QVERIFY(inside->state().expandable && inside->state().collapsed && !inside->state().expanded);
            // The root row 0 is level 1, so the shown folder's row here is level here + 1 and its
            // first subfolder is level here + 2.
            QVERIFY(inside->text(QAccessible::Description).startsWith(QStringLiteral("Level %1,").arg(here + 2)));

            tree->window()->activateWindow();
            tree->setFocus();
            // The window manager's answer may take a moment on a busy machine.
            QTRY_VERIFY(tree->hasFocus());
            heard().clear();
            // Down moves the current row and the focus to the first subfolder.
            QTest::keyClick(tree, Qt::Key_Down);
            QCOMPARE(tree->currentRow(), here + 1);
            QVERIFY(iface->child(here + 1)->state().focused);
            QCOMPARE(iface->focusChild(), iface->child(here + 1));

            // The press opens the folder, as Enter does.
            act(inside, QAccessibleActionInterface::pressAction());
            // Once opened, the folder shows both as the tree's directory and in the named folder
            // field.
            QCOMPARE(QString::fromStdString(tree->directory()), hl_);
            QCOMPARE(Form4->folderField->text(), hl_);
            QCOMPARE(accessible(Form4->folderField)->text(QAccessible::Name), QStringLiteral("Output directory"));
            QCOMPARE(accessible(Form4->folderField)->text(QAccessible::Value), hl_);
            pressEsc(QApplication::activeModalWidget());
        });
        // "Back": nothing stored.
        QCOMPARE(QString::fromStdString(Form1->state->outputFolder()), out_);
    }

private:
    // Fakes handed to the services in init and taken back in cleanup; opener_ records each request
    // a link makes to open something.
    FakeUserNameService userName_;
    FakeShellOpenService opener_;
    // Paths of the three folders made in the temporary directory for each test.
    QString hl_;
    QString out_;
    QString program_;
};

// Runs every test slot of the class with the given command-line arguments and returns QTest's
// result.
int runAccessibilityTest(int argc, char** argv)
{
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
