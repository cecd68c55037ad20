// The toolkit's own widgets: the file list box's selection gestures and its
// view of the model, the gauge, the bevel's frames and the path field.
#include "toolkit/Accessibility.h"
#include "toolkit/Bevel.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Gauge.h"
#include "toolkit/PathField.h"
#include "toolkit/ShownText.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vistrel::ui;

namespace {

// The marks of the list as a string, "x" marked and "." not: "x..x".
QString marks(const vistrel::FileList& list)
{
    QString s;
    // Goes over every index from 0 to count-1, so an empty list gives an empty string.
    for (int i = 0; i < list.count(); ++i)
        s += list.isMarked(i) ? QLatin1Char('x') : QLatin1Char('.');
    return s;
}

// Counts paint events, to tell a synchronous repaint from a scheduled one.
class PaintCounter : public QObject {
public:
    // Goes up by one for each Paint event the filter sees; it is read right after the calls under
    // test, so it holds only the paints done before control returns.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes every event on to the widget, so counting never changes what is
        // drawn.
        return false;
    }
};

} // namespace

// init builds a fresh temporary directory and list box for each test, and cleanup drops them, so
// no marks or focus carry over between tests.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // Five empty .bmp files and a .txt; the marks strings compared below are five characters
        // long, so the tests expect the .txt not to be listed.
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "notes.txt"}) {
            QFile file(dir_->filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        box_ = std::make_unique<FileListBox>();
        // A height of 164 is two frame pixels on each side plus ten 16-pixel rows (4 + 10*16), the
        // height heightSnapsToWholeRows expects.
        box_->setGeometry(0, 0, 145, 164);
        box_->files().setDirectory(QFile::encodeName(dir_->path()).toStdString());
        box_->show();
        // Waiting until the box is exposed means the later clicks and grabs reach a viewport that
        // has been drawn.
        QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
    }
    void cleanup()
    {
        // The box is dropped first, while the folder it reads still exists.
        box_.reset();
        dir_.reset();
    }

    void mouseAndKeyGesturesMarkLikeAnExtendedSelection_data()
    {
        // Gestures: "c2" click row 2, "C2" Ctrl+click, "S2" Shift+click,
        // "X2" Ctrl+Shift+click, "D"/"U" Down/Up, "s" Shift+Down,
        // "k" Ctrl+Down, "t" Ctrl+Space.
        QTest::addColumn<QStringList>("gestures");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("clicks");
        // Columns: the gestures, the expected mark of each of the five rows, the focused row, and
        // the number of clicked signals. Plain and Shift arrows count as clicks, even a Down that
        // cannot move, but Ctrl+Down does not.
        QTest::newRow("click marks one alone") << QStringList{"c1", "c3"} << "...x." << 3 << 2;
        QTest::newRow("ctrl+click toggles") << QStringList{"c1", "C3", "C1"} << "...x." << 1 << 3;
        QTest::newRow("shift+click marks from the anchor") << QStringList{"c1", "S3"} << ".xxx." << 3 << 2;
        QTest::newRow("shift+click upwards") << QStringList{"c3", "S0"} << "xxxx." << 0 << 2;
        // c0 then Ctrl+click on 4 gives x...x; a Shift+click on 2 drops that and marks 2 to 4,
        // while in the next row Ctrl+Shift keeps row 0.
        QTest::newRow("shift+click replaces the selection") << QStringList{"c0", "C4", "S2"} << "..xxx" << 2 << 3;
        QTest::newRow("ctrl+shift+click adds the range") << QStringList{"c0", "C4", "X2"} << "x.xxx" << 2 << 3;
        QTest::newRow("arrows move the selection") << QStringList{"c1", "D", "D", "U"} << "..x.." << 2 << 4;
        QTest::newRow("shift+arrow extends") << QStringList{"c1", "s", "s"} << ".xxx." << 3 << 3;
        QTest::newRow("ctrl+arrow moves the focus alone") << QStringList{"c1", "k", "k"} << ".x..." << 3 << 1;
        // Ctrl+Down moves the focus to row 2 without marking it, then Ctrl+Space marks it, giving
        // .xx.. and one click beyond the first.
        QTest::newRow("ctrl+space toggles the focus") << QStringList{"c1", "k", "t"} << ".xx.." << 2 << 2;
        QTest::newRow("down stops at the end") << QStringList{"c4", "D"} << "....x" << 4 << 2;
        // Row 8 lies below the five entries: the marks, the focus and the click count all stay as
        // the first click left them.
        QTest::newRow("a click below the entries does nothing") << QStringList{"c1", "c8"} << ".x..." << 1 << 1;
    }
    void mouseAndKeyGesturesMarkLikeAnExtendedSelection()
    {
        QFETCH(QStringList, gestures);
        QFETCH(QString, marked);
        QFETCH(int, focused);
        QFETCH(int, clicks);
        QSignalSpy clicked(box_.get(), &FileListBox::clicked);
        QWidget* view = box_->viewport();
        for (const QString& g : gestures) {
            const QChar kind = g.at(0);
            // A gesture with no digit, such as "D", gets row 0, which the key branches never use.
            const int row = g.size() > 1 ? g.mid(1).toInt() : 0;
            // The point is 20 pixels in and 8 pixels down into the row, e.g. row 3 with 16-pixel
            // rows is (20, 56).
            const QPoint at(20, row * box_->rowHeight() + 8);
            if (kind == QLatin1Char('c'))
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            else if (kind == QLatin1Char('C'))
                QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, at);
            else if (kind == QLatin1Char('S'))
                QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
            else if (kind == QLatin1Char('X'))
                QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, at);
            else if (kind == QLatin1Char('D'))
                QTest::keyClick(box_.get(), Qt::Key_Down);
            else if (kind == QLatin1Char('U'))
                QTest::keyClick(box_.get(), Qt::Key_Up);
            else if (kind == QLatin1Char('s'))
                QTest::keyClick(box_.get(), Qt::Key_Down, Qt::ShiftModifier);
            else if (kind == QLatin1Char('k'))
                QTest::keyClick(box_.get(), Qt::Key_Down, Qt::ControlModifier);
            else if (kind == QLatin1Char('t'))
                QTest::keyClick(box_.get(), Qt::Key_Space, Qt::ControlModifier);
        }
        QCOMPARE(marks(box_->files()), marked);
        QCOMPARE(box_->files().focused(), focused);
        QCOMPARE(clicked.count(), clicks);
    }

    void aPressOnAMarkedEntryDecidesOnRelease()
    {
        // So that a selection of several entries can be dragged as a whole.
        QSignalSpy clicked(box_.get(), &FileListBox::clicked);
        QWidget* view = box_->viewport();
        const auto row = [&](int i) { return QPoint(20, i * box_->rowHeight() + 8); };
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, row(1));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, row(3));
        QCOMPARE(clicked.count(), 2);

        // The press lands on row 2, which is already marked, so .xxx. stays and no click is sent;
        // a drag started here could still take all three.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, row(2));
        QCOMPARE(marks(box_->files()), QStringLiteral(".xxx."));
        QCOMPARE(clicked.count(), 2);
        // Only on release does the press act as a plain click: row 2 alone stays marked and the
        // third click comes.
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, row(2));
        QCOMPARE(marks(box_->files()), QStringLiteral("..x.."));
        QCOMPARE(clicked.count(), 3);
    }

    void aDoubleClickDoesNotSelectAgain()
    {
        QSignalSpy clicked(box_.get(), &FileListBox::clicked);
        QSignalSpy doubleClicked(box_.get(), &FileListBox::doubleClicked);
        // What the window system sends: a click, then a press that is also
        // reported as a double click, then its release.
        QWidget* view = box_->viewport();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
        // After the first click, a press and a double click at the same point, then a release;
        // only the first click may count, and row 0 stays the only marked row.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(marks(box_->files()), QStringLiteral("x...."));
    }

    void changesMadeByTheProgramShowButAreNotClicks()
    {
        QSignalSpy clicked(box_.get(), &FileListBox::clicked);
        const QColor highlight = box_->palette().color(QPalette::Highlight);
        const auto rowColour = [&](int i) {
            // Right of the glyph and the short names: only the row's background.
            return box_->viewport()->grab().toImage().pixelColor(120, i * box_->rowHeight() + 8);
        };
        QVERIFY(rowColour(2) != highlight);

        // mark, markAll and reread go to the model directly; each grab right after shows the view
        // followed, while clicked stays at zero.
        box_->files().mark(2, true);
        QCOMPARE(rowColour(2), highlight);
        box_->files().markAll(true);
        QCOMPARE(rowColour(4), highlight);
        // Once e.bmp is removed and the list reread, four entries remain and row 0 is no longer
        // highlighted, so the test expects reread to drop the marks; row 4 is now empty space.
        QFile::remove(dir_->filePath(QStringLiteral("e.bmp")));
        box_->files().reread();
        QCOMPARE(box_->files().count(), 4);
        QVERIFY(rowColour(0) != highlight);
        QVERIFY(rowColour(4) != highlight);

        QCOMPARE(clicked.count(), 0);
    }

    void anEntryWiderThanTheBoxShowsWholeAsItsTooltip()
    {
        // With a liblist.gam in cstrike and game folders on, the test expects the long .bmp inside
        // to be listed under its folder name.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("cstrike")));
        QFile(dir_->filePath(QStringLiteral("cstrike/liblist.gam"))).open(QIODevice::WriteOnly);
        QFile(dir_->filePath(QStringLiteral("cstrike/de_dust2_long_map_name0000.bmp"))).open(QIODevice::WriteOnly);
        box_->files().setGameFolders(true);
        box_->files().reread();
        // After "c.bmp": "." comes before "s".
        QCOMPARE(box_->files().entry(3), std::string("cstrike/de_dust2_long_map_name0000.bmp"));

        // Probes the same point in the row that the click tests use.
        auto tooltipAt = [this](int row) { return box_->toolTipAt(QPoint(20, row * box_->rowHeight() + 8)); };
        QCOMPARE(tooltipAt(3), QStringLiteral("cstrike/de_dust2_long_map_name0000.bmp"));
        QCOMPARE(tooltipAt(0), QString()); // "a.bmp" shows whole already
        QCOMPARE(tooltipAt(9), QString()); // no entry there
    }

    // A narrow list cuts a screenshot's name, at every scale of the screen;
    // the parts that tell shots apart (the counter at the end, the game
    // folder at the start) must still show, so the rows must differ.
    void namesTooWideForTheBoxStillTellShotsApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("scalePercent");
        for (int scale : {100, 150, 200}) {
            QTest::addRow("counter, %d %%", scale)
                << "cstrike/de_inferno0000.bmp" << "cstrike/de_inferno0001.bmp" << scale;
            QTest::addRow("game folder, %d %%", scale)
                << "cstrike/de_dust20007.bmp" << "valve/de_dust20007.bmp" << scale;
        }
    }
    void namesTooWideForTheBoxStillTellShotsApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, scalePercent);
        installAccessibility();
        QTemporaryDir half;
        // Each shot's game folder gets a liblist.gam as well, so both names are listed with their
        // folder and count is 2.
        for (const QString& name : {first, second}) {
            const QString game = name.section(QLatin1Char('/'), 0, 0);
            QDir(half.path()).mkpath(game);
            QFile(half.filePath(game + QStringLiteral("/liblist.gam"))).open(QIODevice::WriteOnly);
            QVERIFY(QFile(half.filePath(name)).open(QIODevice::WriteOnly));
        }
        // The mask and the row height go to the constructor; at 150 % the row is 16*150/100 = 24
        // pixels and the font 11*150/100 = 16 pixels.
        FileListBox box("*.bmp", 16 * scalePercent / 100);
        QFont font = box.font();
        font.setPixelSize(11 * scalePercent / 100);
        box.setFont(font);
        box.files().setGameFolders(true);
        box.files().setDirectory(QFile::encodeName(half.path()).toStdString());
        QCOMPARE(box.files().count(), 2);
        box.resize(145 * scalePercent / 100, 164 * scalePercent / 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // Room for the shorter name but for its last six characters, as
        // "cstrike/de_inferno00" of "cstrike/de_inferno0001.bmp".
        const QFontMetrics metrics(font);
        const QString shorter = first.size() < second.size() ? first : second;
        const int room = metrics.horizontalAdvance(shorter.left(shorter.size() - 6));
        // The part of the width outside the viewport (box width minus viewport width) is kept, and
        // the viewport is made 18 pixels plus room wide.
        box.resize(box.width() - box.viewport()->width() + 18 + room, box.height());
        // QTRY waits until the resize has reached the viewport's layout.
        QTRY_COMPARE(box.viewport()->width(), 18 + room);

        // Compares the two rows' pixels; equal images would mean the cut hid the part that tells
        // the names apart.
        QVERIFY2(box.viewport()->grab(box.rowRect(0)).toImage() != box.viewport()->grab(box.rowRect(1)).toImage(),
                 "both rows show the same text");

        // What is cut is still there whole for the tooltip and assistive technology.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(list != nullptr);
        for (int row = 0; row < 2; ++row) {
            // shownText of the full entry is expected both as tooltip and as accessible name,
            // however much of the row is cut.
            const QString whole = shownText(box.files().entry(row));
            QCOMPARE(box.toolTipAt(box.rowRect(row).center()), whole);
            QCOMPARE(list->child(row)->text(QAccessible::Name), whole);
        }
    }

    void heightSnapsToWholeRows()
    {
        // Two pixels of frame on each side.
        box_->resize(145, 175);
        // A 175-pixel request snaps down to ten whole rows: 4 + 10*16 = 164.
        QCOMPARE(box_->height(), 4 + 10 * 16);
        box_->setRowHeight(20);
        // A new row height snaps again: 164 - 4 = 160 holds exactly eight 20-pixel rows.
        QCOMPARE(box_->height(), 4 + 8 * 20);

        FileListBox single("*.exe", 20);
        single.resize(100, 30);
        single.show();
        // 30 pixels leave 26 inside the frame, room for one 20-pixel row: 4 + 20 = 24.
        QCOMPARE(single.height(), 24);
        // The mask given to the constructor comes back unchanged from files().
        QCOMPARE(single.files().mask(), std::string("*.exe"));
    }

    void gaugePercent_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<std::vector<int>>("steps");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("percent");
        // With a zero maximum the progress stays 0, whatever is added.
        QTest::newRow("nothing to do") << 0 << std::vector<int>{1} << 0 << 0;
        // One of three is 33.3 %, truncated to 33.
        QTest::newRow("truncated") << 3 << std::vector<int>{1} << 1 << 33;
        QTest::newRow("two of three") << 3 << std::vector<int>{1, 1} << 2 << 66;
        // Adding 5 against a maximum of 2 clamps the progress to 2, which is 100 %.
        QTest::newRow("clamped at the maximum") << 2 << std::vector<int>{5} << 2 << 100;
        // 1 then -3 would give -2; the progress is clamped to 0.
        QTest::newRow("clamped at zero") << 4 << std::vector<int>{1, -3} << 0 << 0;
        // 2147483600 * 100 would not fit in an int; the expected 99 shows the percent is worked
        // out without that overflow.
        QTest::newRow("no overflow near INT_MAX") << 2147483647 << std::vector<int>{2147483600} << 2147483600 << 99;
    }
    void gaugePercent()
    {
        QFETCH(int, maximum);
        QFETCH(std::vector<int>, steps);
        QFETCH(int, progress);
        QFETCH(int, percent);
        Gauge gauge;
        gauge.setProgressMaximum(maximum);
        for (int step : steps)
            gauge.addProgress(step);
        QCOMPARE(gauge.progress(), progress);
        QCOMPARE(gauge.percent(), percent);
        // A smaller maximum takes the progress down with it; 0 empties the bar.
        gauge.setProgressMaximum(0);
        QCOMPARE(gauge.progress(), 0);
        QCOMPARE(gauge.percent(), 0);
    }

    void gaugeRepaintsWithoutTheEventLoop()
    {
        // An export holds the event loop; the bar must be drawn there and then.
        Gauge gauge;
        gauge.resize(401, 25);
        gauge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gauge));
        PaintCounter counter;
        gauge.installEventFilter(&counter);
        // Three calls, and three paints are expected before the event loop runs again: each call
        // draws the bar before it returns.
        gauge.setProgressMaximum(4);
        gauge.addProgress(1);
        gauge.addProgress(1);
        QCOMPARE(counter.paints, 3);
        const QImage half = gauge.grab().toImage();
        // Two of four fills about the left half of the 401-pixel bar: x 50 lies in the navy fill
        // and x 350 beyond it.
        QCOMPARE(half.pixelColor(50, 5), QColor(0, 0, 128));
        QVERIFY(half.pixelColor(350, 5) != QColor(0, 0, 128));
    }

    // Along each side two lines, one dark and one light: lowered, the dark
    // one outside at top and left and inside at bottom and right.
    void etchedFrameIsAGroove_data()
    {
        QTest::addColumn<Bevel::Style>("style");
        QTest::newRow("lowered") << Bevel::Lowered;
        QTest::newRow("raised") << Bevel::Raised;
    }
    void etchedFrameIsAGroove()
    {
        QFETCH(Bevel::Style, style);
        QWidget face;
        QPalette pal = face.palette();
        pal.setColor(QPalette::Window, Qt::gray);
        pal.setColor(QPalette::Dark, Qt::black);
        pal.setColor(QPalette::Light, Qt::white);
        face.setPalette(pal);
        face.resize(40, 30);
        Bevel bevel(&face);
        bevel.setGeometry(5, 5, 20, 12);
        bevel.setShape(Bevel::Frame);
        bevel.setStyle(style);
        const QImage image = face.grab().toImage();
        // Raised swaps the two colours, so one table of sides serves both styles.
        const QColor dark = style == Bevel::Lowered ? Qt::black : Qt::white;
        const QColor light = style == Bevel::Lowered ? Qt::white : Qt::black;
        // The bevel's right column is 5 + 20 - 1 = 24 and its bottom row 5 + 12 - 1 = 16; each
        // inner line is one pixel further in.
        const int r = 5 + 19;
        const int b = 5 + 11;
        const struct {
            const char* where;
            QPoint outer;
            QPoint inner;
            bool darkOutside;
        } sides[] = {
            {"top", {15, 5}, {15, 6}, true},
            {"left", {5, 10}, {6, 10}, true},
            {"bottom", {15, b}, {15, b - 1}, false},
            {"right", {r, 10}, {r - 1, 10}, false},
        };
        for (const auto& side : sides) {
            QCOMPARE(image.pixelColor(side.outer), side.darkOutside ? dark : light);
            QCOMPARE(image.pixelColor(side.inner), side.darkOutside ? light : dark);
        }
        // Inside and outside the frame, the face.
        QCOMPARE(image.pixelColor(15, 10), QColor(Qt::gray));
        QCOMPARE(image.pixelColor(4, 4), QColor(Qt::gray));
    }

    void pathFieldGivesBackItsBytesUntilOtherTextIsPutIn()
    {
        PathField field;
        // The trailing 0xe9 byte is not valid UTF-8 on its own, so the text shows U+FFFD while
        // path() still gives back the bytes as they were set.
        const std::string bytes = "/media/old/out\xe9";
        field.setPath(bytes);
        QCOMPARE(field.text(), QString::fromUtf8("/media/old/out\uFFFD"));
        QCOMPARE(field.path(), bytes);
        // Text put in some other way is all there is to go by.
        field.setText(QString::fromUtf8("/home/d\u00e9j\u00e0"));
        // Once text has been set, path() is its UTF-8 form: é becomes c3 a9 and à becomes c3 a0.
        QCOMPARE(field.path(), std::string("/home/d\xc3\xa9j\xc3\xa0"));
        // An empty path gives back an empty path, not the text that was there before.
        field.setPath(std::string());
        QCOMPARE(field.path(), std::string());
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FileListBox> box_;
};

// Runs every private slot of a fresh WidgetsTest with the given arguments and returns QTest's
// result, zero when all pass.
int runWidgetsTest(int argc, char** argv)
{
    WidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WidgetsTest.moc"
