// The small widgets and services behind the information windows, each on
// its own: clicks on a label, the flat button's hover colour, the fonts'
// sizes, and how a web address reaches the desktop.
#include "toolkit/ClickLabel.h"
#include "toolkit/FlatButton.h"
#include "toolkit/Fonts.h"
#include "toolkit/ShellOpenService.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

using namespace vistrel::ui;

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
