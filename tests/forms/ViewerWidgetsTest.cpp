// The small widgets and services behind the information windows, each on
// its own: clicks on a label, the flat button's hover colour, the fonts'
// sizes on screens at 100 % and scaled, and how a web address reaches the
// desktop.
#include "toolkit/ClickLabel.h"
#include "toolkit/FlatButton.h"
#include "toolkit/Fonts.h"
#include "toolkit/ShellOpenService.h"
#include "toolkit/ToolTips.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QShowEvent>
#include <QTest>

#include <cstdio>

using namespace vistrel::ui;

namespace {

const QString faceSample = QStringLiteral("Export all screenshots");

// What a screen shows of a line in the application's face: the family, and
// the size of its ink in the screen's own pixels.
struct DrawnFace {
    QString family;
    double ratio = 0;
    int inkWidth = 0;
    int inkHeight = 0;
};

} // namespace

// Run as "vistrel_forms_tests face" in a child whose screen is scaled by
// QT_SCALE_FACTOR: draws the sample as the windows draw their labels and
// prints family, device pixel ratio, ink width and ink height, tab-separated.
int runFaceProbe(int, char**)
{
    installFonts();
    QLabel label(faceSample);
    label.adjustSize();
    const QImage drawn = label.grab().toImage();
    int left = drawn.width(), right = -1, top = drawn.height(), bottom = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qGray(drawn.pixel(x, y)) >= 128)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    std::printf("%s\t%g\t%d\t%d\n", qPrintable(QFontInfo(label.font()).family()), drawn.devicePixelRatio(),
                right - left + 1, bottom - top + 1);
    return 0;
}

class ViewerWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void labelClick_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left, released over it") << Qt::LeftButton << QPoint(10, 5) << 1;
        QTest::newRow("left, released elsewhere") << Qt::LeftButton << QPoint(300, 5) << 0;
        QTest::newRow("right button") << Qt::RightButton << QPoint(10, 5) << 0;
    }
    void labelClick()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, releaseAt);
        QFETCH(int, clicks);
        ClickLabel label;
        label.setText(QStringLiteral("The Vistrel Website"));
        label.resize(120, 13);
        QSignalSpy clicked(&label, &ClickLabel::clicked);
        QTest::mousePress(&label, button, {}, QPoint(10, 5));
        QTest::mouseRelease(&label, button, {}, releaseAt);
        QCOMPARE(clicked.size(), clicks);
    }

    void linkLooksLikeALink()
    {
        QWidget parent;
        auto* label = new ClickLabel(&parent);
        label->setLink(true);
        QVERIFY(label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        label->setLink(false);
        QVERIFY(!label->font().underline());
        QCOMPARE(label->palette().color(QPalette::WindowText), parent.palette().color(QPalette::WindowText));
    }

    void flatButtonTakesTheHoverColourWhileTheMouseIsOverIt()
    {
        FlatButton button;
        const QColor green(0, 128, 0);
        const QColor hover(80, 129, 81);
        button.setColor(green);
        button.setHoverColor(hover);
        QCOMPARE(button.faceColor(), green);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.faceColor(), hover);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(button.faceColor(), green);
    }

    void dialogFontComesInTheSizeAsked_data()
    {
        QTest::addColumn<int>("pixels");
        for (int pixels : {11, 13, 16, 24})
            QTest::addRow("%d px", pixels) << pixels;
    }
    void dialogFontComesInTheSizeAsked()
    {
        // The bitmap "MS Sans Serif" draws its one size whatever is asked, so
        // a large caption would shrink to body text.
        QFETCH(int, pixels);
        const int drawn = QFontInfo(dialogFont(pixels)).pixelSize();
        QVERIFY2(std::abs(drawn - pixels) <= 2, qPrintable(QStringLiteral("drawn at %1 px").arg(drawn)));
    }

    // Each screen, scaled or not, shows the windows' text at its size: at
    // 100 % in the exact bitmap face where it is installed, elsewhere in a
    // scalable one as wide, as tall as the screen scales it. The bitmap face
    // on a scaled screen keeps its 100 % letters with scaled spacing.
    void theApplicationsFaceScalesWithTheScreen()
    {
        const auto drawnAt = [](const char* scale) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("face")});
            if (!child.waitForFinished(30000) || child.exitCode() != 0)
                return DrawnFace{};
            const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\t');
            if (fields.size() != 4)
                return DrawnFace{};
            return DrawnFace{fields[0], fields[1].toDouble(), fields[2].toInt(), fields[3].toInt()};
        };
        const DrawnFace exact = drawnAt("1");
        QVERIFY2(exact.inkHeight >= 7 && exact.inkHeight <= 14, qPrintable(QString::number(exact.inkHeight)));
        if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")))
            QCOMPARE(exact.family, QStringLiteral("MS Sans Serif"));

        for (const char* scale : {"1.25", "1.5", "2"}) {
            const DrawnFace scaled = drawnAt(scale);
            const double factor = QByteArray(scale).toDouble();
            const QString seen = QStringLiteral("at %1: %2, %3 x %4 pixels (at 1: %5, %6 x %7)")
                                     .arg(QString::fromLatin1(scale), scaled.family)
                                     .arg(scaled.inkWidth)
                                     .arg(scaled.inkHeight)
                                     .arg(exact.family)
                                     .arg(exact.inkWidth)
                                     .arg(exact.inkHeight);
            QVERIFY2(qFuzzyCompare(scaled.ratio, factor), qPrintable(seen));
            QVERIFY2(QFontDatabase::isSmoothlyScalable(scaled.family), qPrintable(seen));
            QVERIFY2(std::abs(scaled.inkHeight - factor * exact.inkHeight) <= 0.2 * factor * exact.inkHeight + 1,
                     qPrintable(seen));
            QVERIFY2(std::abs(scaled.inkWidth - factor * exact.inkWidth) <= 0.08 * factor * exact.inkWidth,
                     qPrintable(seen));
        }
    }

    // A folder of 467 characters in a tooltip: all of it on the screen, in
    // several lines broken after its slashes. (The tooltip is shown here by
    // its show event alone: the headless platform cannot raise a window.)
    void aToolTipWiderThanTheScreenWraps()
    {
        installToolTipWrapping();
        QString path = QStringLiteral("/home/player/.local/share/Steam/steamapps/common/Half-Life");
        while (path.size() < 467)
            path += QStringLiteral("/a folder with a long name");
        path.truncate(467);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        QLabel tip(path, nullptr, Qt::ToolTip);
        tip.resize(tip.sizeHint());
        tip.move(30, 30);
        QVERIFY(tip.width() > screen.width());
        QShowEvent shown;
        QApplication::sendEvent(&tip, &shown);
        QVERIFY2(screen.contains(tip.geometry()),
                 qPrintable(QStringLiteral("tooltip at %1,%2 %3 x %4 on a screen of %5 x %6")
                                .arg(tip.x())
                                .arg(tip.y())
                                .arg(tip.width())
                                .arg(tip.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QVERIFY(tip.height() >= 3 * tip.fontMetrics().height());
        QCOMPARE(QString(tip.text()).remove(QChar(0x200B)), path);

        // A short one stays as it is.
        QLabel shortTip(QStringLiteral("/home/player"), nullptr, Qt::ToolTip);
        shortTip.resize(shortTip.sizeHint());
        const QSize before = shortTip.size();
        QApplication::sendEvent(&shortTip, &shown);
        QCOMPARE(shortTip.text(), QStringLiteral("/home/player"));
        QCOMPARE(shortTip.size(), before);
    }

    void shellOpenUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("full address") << "http://www.vistrel.org/" << "http://www.vistrel.org/";
        QTest::newRow("bare host name") << "www.brakmoor.net" << "http://www.brakmoor.net";
        QTest::newRow("https kept") << "https://example.org/a?b=c" << "https://example.org/a?b=c";
    }
    void shellOpenUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        QCOMPARE(vistrel::ui::shellOpenUrl(address).toString(), url);
    }
};

int runViewerWidgetsTest(int argc, char** argv)
{
    ViewerWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ViewerWidgetsTest.moc"
