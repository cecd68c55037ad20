// The full view, help, About and credits windows inside the program's own
// set of windows: what each opening does, and how each window is left.
#include "ModalWait.h"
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
#include "toolkit/Application.h"
#include "toolkit/FakeMessageService.h"
#include "toolkit/FakeShellOpenService.h"
#include "toolkit/FakeUserNameService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vistrel::ui;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

using vistrel::test::whenModal;

// Shows the form modally; `whileOpen` runs inside the modal run, and the test
// fails if the form is still open after it.
void runModal(Form* form, const std::function<void()>& whileOpen)
{
    bool ran = false;
    bool leftOpen = false;
    whenModal(form, [&] {
        whileOpen();
        ran = true;
        // A check that failed in there returned early: end the run anyway.
        leftOpen = form->modalResult() == mrNone;
        if (leftOpen)
            form->closeForm();
    });
    form->showModal();
    QVERIFY(ran);
    QVERIFY(!leftOpen);
}

QImage testPicture(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(colour);
    picture.setPixelColor(0, 0, Qt::red);
    return picture;
}

} // namespace

class ViewersTest : public vistrel::test::WindowTestBase {
    Q_OBJECT

private slots:
    void init()
    {
        startWindowTest();
        setUserNameService(&userName_);
        setShellOpenService(&opener_);
        const QString root = dir_->path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("program")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("share")));
        programDir_ = dir_->filePath(QStringLiteral("program"));
        dataDir_ = dir_->filePath(QStringLiteral("share"));
        programServices().helpFolders = [this] { return QStringList{programDir_, dataDir_}; };
        createForms();
    }
    void cleanup()
    {
        endWindowTest();
        setUserNameService(nullptr);
        setShellOpenService(nullptr);
    }

    // Full view

    void fullViewShowsItsOwnCopyAtNaturalSize()
    {
        showMainWindow();
        const QImage shown = testPicture(300, 200, Qt::darkCyan);
        Form1->preview->setPicture(shown);
        Form1->onFullView();

        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->windowTitle(), Form1->windowTitle());
        QCOMPARE(Form3->scrollRange(), QSize(300, 200));
        QCOMPARE(Form3->pictureLabel->pixmap().size(), QSize(300, 200));

        // The preview moves on; the full view keeps what it was given.
        Form1->preview->setPicture(testPicture(40, 30, Qt::yellow));
        QCOMPARE(Form3->picture(), shown);
        QCOMPARE(Form3->pictureLabel->pixmap().toImage().convertToFormat(QImage::Format_RGB888), shown);
    }

    void fullViewOpensNeitherMinimisedNorMaximised_data()
    {
        QTest::addColumn<Qt::WindowState>("leftAs");
        QTest::addColumn<bool>("closedBetween");
        QTest::newRow("minimised, left open") << Qt::WindowMinimized << false;
        QTest::newRow("maximised, left open") << Qt::WindowMaximized << false;
        QTest::newRow("minimised, closed") << Qt::WindowMinimized << true;
        QTest::newRow("maximised, closed") << Qt::WindowMaximized << true;
    }

    void fullViewOpensNeitherMinimisedNorMaximised()
    {
        QFETCH(Qt::WindowState, leftAs);
        QFETCH(bool, closedBetween);
        showMainWindow();
        Form1->preview->setPicture(testPicture(300, 200, Qt::darkCyan));
        Form1->onFullView();
        Form3->setWindowState(leftAs);
        QCOMPARE(Form3->windowState() & leftAs, leftAs);
        if (closedBetween)
            Form3->onPictureClicked();

        Form1->onFullView();
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowStates());
    }

    void fullViewFitsOnEveryOddActivation()
    {
        showMainWindow();
        const QRect workArea = Form3->screen()->availableGeometry();
        const QRect elsewhere(40, 50, 300, 200);
        Form1->preview->setPicture(testPicture(300, 200, Qt::darkCyan));

        // Each opening after a click on the picture is the next activation;
        // between openings the window is put elsewhere to see whether it moves.
        const bool fits[] = {true, false, true, false};
        for (int opening = 1; opening <= 4; ++opening) {
            Form1->onFullView();
            const bool fitted = fits[opening - 1];
            QCOMPARE(Form3->fitFlag(), fitted);
            if (fitted)
                QCOMPARE(Form3->frameGeometry(), workArea);
            else
                QCOMPARE(Form3->geometry(), elsewhere);
            Form3->onPictureClicked();
            QVERIFY(!Form3->isVisible());
            Form3->setGeometry(elsewhere);
        }

        // Switching to the main window and back is an activation each way.
        Form1->onFullView(); // 5th: fits
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form3->setGeometry(elsewhere);
        Form3->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QTRY_VERIFY(!Form3->fitFlag()); // 6th: stays
        QCOMPARE(Form3->geometry(), elsewhere);
    }

    // The desktop's panels (here one on the left, one at the bottom, as a
    // taskbar) leave less than the screen; whatever the picture's size,
    // the window stays inside what is left and every row and column of
    // the picture can be scrolled into sight, at every opening.
    void fullViewFitsTheWorkAreaAndReachesEveryPixel_data()
    {
        // Odd openings show the first picture, even ones the second; each
        // opening is left scrolled to the end.
        QTest::addColumn<QSize>("firstBeyondScreen");
        QTest::addColumn<QSize>("secondBeyondScreen");
        QTest::newRow("larger than the screen") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("as large as the screen") << QSize(0, 0) << QSize(0, 0);
        QTest::newRow("wider than the screen only") << QSize(300, -200) << QSize(300, -200);
        QTest::newRow("smaller than the work area") << QSize(-200, -100) << QSize(-200, -100);
        QTest::newRow("smaller after larger") << QSize(640, 360) << QSize(0, 0);
    }
    void fullViewFitsTheWorkAreaAndReachesEveryPixel()
    {
        QFETCH(QSize, firstBeyondScreen);
        QFETCH(QSize, secondBeyondScreen);
        const QRect screen = Form3->screen()->geometry();
        const QRect workArea = screen.adjusted(48, 0, 0, -45);
        programServices().workArea = [workArea](const QScreen&) { return workArea; };
        showMainWindow();

        for (int opening = 1; opening <= 4; ++opening) {
            const QSize size = screen.size() + (opening % 2 == 1 ? firstBeyondScreen : secondBeyondScreen);
            Form1->preview->setPicture(testPicture(size.width(), size.height(), Qt::darkGreen));
            Form1->onFullView();
            QVERIFY(QTest::qWaitForWindowActive(Form3));
            const QRect frame = Form3->frameGeometry();
            QVERIFY2(workArea.contains(frame), qPrintable(QStringLiteral("opening %1: window at %2,%3 %4x%5")
                                                              .arg(opening)
                                                              .arg(frame.x())
                                                              .arg(frame.y())
                                                              .arg(frame.width())
                                                              .arg(frame.height())));
            QCOMPARE(Form3->scrollRange(), size);
            const QSize view = Form3->scrollArea->viewport()->size();
            const struct {
                QScrollBar* bar;
                int picture;
                int shown;
            } axes[] = {
                {Form3->scrollArea->horizontalScrollBar(), size.width(), view.width()},
                {Form3->scrollArea->verticalScrollBar(), size.height(), view.height()},
            };
            for (const auto& axis : axes) {
                const bool needed = axis.picture > axis.shown;
                QCOMPARE(axis.bar->isVisible(), needed);
                QCOMPARE(axis.bar->maximum(), needed ? axis.picture - axis.shown : 0);
                // The top-left part first, even after the last opening was scrolled.
                QCOMPARE(axis.bar->value(), 0);
                if (needed)
                    QVERIFY(Form3->rect().contains(QRect(axis.bar->mapTo(Form3, QPoint(0, 0)), axis.bar->size())));
                axis.bar->setValue(axis.bar->maximum());
            }
            // By hand the window grows no further than it is now.
            QCOMPARE(Form3->maximumClientSize(), Form3->size());
            Form3->onPictureClicked();
            QVERIFY(!Form3->isVisible());
        }
    }

    void clickOnThePictureClosesAndBringsThePreviewBack()
    {
        showMainWindow();
        Form1->preview->setPicture(testPicture(300, 200, Qt::darkCyan));
        Form1->onFullView();
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        Form1->preview->hide();

        QTest::mouseClick(Form3->pictureLabel, Qt::LeftButton, {}, QPoint(350, 250));
        QVERIFY(!Form3->isVisible());
        QVERIFY(!Form1->preview->isHidden());
        QCOMPARE(app_->activation().activeWindow(), Form1->windowHandle());

        // The close box only hides the window and leaves the preview alone.
        Form1->onFullView();
        Form1->preview->hide();
        Form3->close();
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->preview->isHidden());
    }

    void fullViewOfNoPicture()
    {
        showMainWindow();
        Form1->onFullView();
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->scrollRange(), QSize(0, 0));
        QTest::mouseClick(Form3->pictureLabel, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Form3->isVisible());
    }

    // Help

    void helpWithoutReadMe()
    {
        showMainWindow();
        runModal(Form9, [] {
            QCOMPARE(Form9->helpText->toPlainText(), QStringLiteral("\n"));
            QVERIFY(Form9->englishButton->isChecked());
            QVERIFY(!Form9->germanButton->isChecked());
            Form9->closeButton->click();
        });
        QCOMPARE(messages_.calls().size(), size_t(1));
        const auto& box = messages_.calls().front();
        QCOMPARE(box.text, QStringLiteral("ReadMe.txt not found in program-directory!"));
        QCOMPARE(box.title, Application::title());
        QCOMPARE(box.icon, MessageIcon::None);
        QCOMPARE(box.buttons, MessageButtons::Ok);
    }

    void helpFlagsChooseTheLanguage()
    {
        writeFile(programDir_ + QStringLiteral("/ReadMe.txt"), "English\r\nhelp\r\n");
        showMainWindow();
        runModal(Form9, [this] {
            QCOMPARE(Form9->helpText->toPlainText(), QStringLiteral("English\nhelp"));

            // No German file: the German flag goes down over the English text.
            Form9->germanButton->click();
            QCOMPARE(messages_.calls().size(), size_t(1));
            QCOMPARE(messages_.calls().front().text, QStringLiteral("LiesMich.txt not found in program-directory!"));
            QVERIFY(Form9->germanButton->isChecked());
            QVERIFY(!Form9->englishButton->isChecked());
            QCOMPARE(Form9->helpText->toPlainText(), QStringLiteral("English\nhelp"));

            // Pressed while it is down, a flag stays down and loads again.
            writeFile(programDir_ + QStringLiteral("/LiesMich.txt"), "Deutsch\n");
            Form9->germanButton->click();
            Form9->germanButton->click();
            QVERIFY(Form9->germanButton->isChecked());
            QCOMPARE(Form9->helpText->toPlainText(), QStringLiteral("Deutsch"));
            writeFile(programDir_ + QStringLiteral("/LiesMich.txt"), QString::fromUtf8("Grüße\n").toUtf8());
            Form9->germanButton->click();
            QCOMPARE(Form9->helpText->toPlainText(), QString::fromUtf8("Grüße"));
            Form9->closeButton->click();
        });
        QCOMPARE(messages_.calls().size(), size_t(1));

        // Reopened, it is English again whatever was chosen before.
        runModal(Form9, [] {
            QVERIFY(Form9->englishButton->isChecked());
            QVERIFY(!Form9->germanButton->isChecked());
            QCOMPARE(Form9->helpText->toPlainText(), QStringLiteral("English\nhelp"));
            Form9->close();
        });
    }

    void helpFilesBesideTheProgramComeFirst_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::addColumn<bool>("inDataFolder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << true << true << "beside the program";
        QTest::newRow("installed copy") << false << true << "installed";
    }
    void helpFilesBesideTheProgramComeFirst()
    {
        QFETCH(bool, inProgramFolder);
        QFETCH(bool, inDataFolder);
        QFETCH(QString, shown);
        if (inProgramFolder)
            writeFile(programDir_ + QStringLiteral("/ReadMe.txt"), "beside the program");
        if (inDataFolder)
            writeFile(dataDir_ + QStringLiteral("/ReadMe.txt"), "installed");
        showMainWindow();
        runModal(Form9, [&] {
            QCOMPARE(Form9->helpText->toPlainText(), shown);
            Form9->closeButton->click();
        });
        QVERIFY(messages_.calls().empty());
    }

    // About and credits

    void aboutShowsTheUserAtEveryOpening()
    {
        showMainWindow();
        userName_.setName(QStringLiteral("gfreeman"));
        runModal(Form6, [] {
            QCOMPARE(Form6->userValue->text(), QStringLiteral("gfreeman"));
            Form6->closeButton->click();
        });
        // A user id without a name in the password database.
        userName_.setName(QString());
        runModal(Form6, [] {
            QCOMPARE(Form6->userValue->text(), QString());
            Form6->closeButton->click();
        });
        QCOMPARE(userName_.asked(), 2);
    }

    // The product lines' values start in one column, in whatever face the
    // screen's scale takes (CTest runs this at 2x as well), each read with
    // its caption; the trademark sign follows the name.
    void aboutLinesUpItsValues()
    {
        showMainWindow();
        userName_.setName(QStringLiteral("gfreeman"));
        QList<int> starts;
        QStringList readAs;
        int nameEnd = 0;
        int signAt = 0;
        runModal(Form6, [&] {
            for (const QString& value : {QStringLiteral("1.0"), QStringLiteral("3/8/2001"), QStringLiteral("gfreeman")}) {
                for (const QLabel* label : Form6->findChildren<QLabel*>()) {
                    const QString text = label->text();
                    if (label->isVisible() && text.endsWith(value)) {
                        starts.append(label->x()
                                      + QFontMetrics(label->font()).horizontalAdvance(text.left(text.size() - value.size())));
                        readAs.append(label->accessibleName().isEmpty() ? text : label->accessibleName());
                    }
                }
            }
            nameEnd = Form6->creditsLink->x()
                      + QFontMetrics(Form6->creditsLink->font()).horizontalAdvance(Form6->creditsLink->text());
            signAt = Form6->trademarkSign->x();
            Form6->closeButton->click();
        });
        QCOMPARE(starts.size(), 3);
        QCOMPARE(starts[1], starts[0]);
        QCOMPARE(starts[2], starts[0]);
        QCOMPARE(readAs[0].simplified(), QStringLiteral("Version: 1.0"));
        QCOMPARE(readAs[1].simplified(), QStringLiteral("Compiling date: 3/8/2001"));
        QVERIFY2(signAt >= nameEnd && signAt <= nameEnd + 4, qPrintable(QStringLiteral("%1 %2").arg(signAt).arg(nameEnd)));
    }

    // The splash and About pictures hold a pixel for each pixel the screen
    // draws them with, so that nothing scales them blurred (CTest runs this
    // at 2x as well).
    void picturesAreDrawnAtTheScreensScale()
    {
        showMainWindow();
        const qreal ratio = Form6->devicePixelRatioF();
        QCOMPARE(Form6->picture->picture().size(), (QSizeF(Form6->picture->size()) * ratio).toSize());
        QCOMPARE(Form8->picture->pixmap().size(), (QSizeF(Form8->picture->size()) * ratio).toSize());
    }

    void aboutLinksOpenTheWebSites()
    {
        showMainWindow();
        opener_.setResult(false);
        runModal(Form6, [this] {
            QTest::mouseClick(Form6->productSiteLink, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(Form6->makerSiteLink, Qt::LeftButton, {}, QPoint(5, 5));
            // A desktop that could not open them changes nothing.
            QVERIFY(Form6->isVisible());
            Form6->closeButton->click();
        });
        QCOMPARE(opener_.opened(), QStringList({QStringLiteral("http://www.vistrel.org/"),
                                                QStringLiteral("www.brakmoor.net")}));
        QVERIFY(messages_.calls().empty());
    }

    void creditsOpenFromTheProductNameAndCloseWithEitherButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("X") << "FlatButton1";
        QTest::newRow("OK") << "FlatButton2";
    }
    void creditsOpenFromTheProductNameAndCloseWithEitherButton()
    {
        QFETCH(QString, button);
        showMainWindow();
        bool creditsWereUp = false;
        runModal(Form6, [&] {
            whenModal(Form10, [&] {
                creditsWereUp = true;
                Form10->findChild<QAbstractButton*>(button)->click();
            });
            QTest::mouseClick(Form6->creditsLink, Qt::LeftButton, {}, QPoint(5, 5));
            // The About window goes on once the credits have closed.
            QVERIFY(!Form10->isVisible());
            QVERIFY(Form6->isVisible());
            Form6->closeButton->click();
        });
        QVERIFY(creditsWereUp);
    }

    void creditsKeepTheirFixedLines()
    {
        const QStringList lines = Form10->creditsText->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral(" "));
        QCOMPARE(lines[5], QStringLiteral("                    Duration of development: 3 months"));
        QCOMPARE(lines[6], QStringLiteral("                                [17/5/2001 - 3/8/2001]"));
    }

private:
    void createForms()
    {
        app_ = std::make_unique<Application>();
        createAllForms(*app_);
        // The splash stays out of the way; the main window is shown by hand.
        Form8->handOverTimer->stop();
    }

    // The main window, with both directories set to folders that exist so
    // that its activation step opens no dialog.
    void showMainWindow()
    {
        Form1->state->setOutputFolder(QFile::encodeName(dir_->path()).toStdString());
        Form1->state->setHalfLifeFolder(QFile::encodeName(dir_->path()).toStdString());
        Form1->showForm();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    FakeUserNameService userName_;
    FakeShellOpenService opener_;
    QString programDir_;
    QString dataDir_;
};

int runViewersTest(int argc, char** argv)
{
    ViewersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewersTest.moc"
