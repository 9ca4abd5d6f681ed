// The look of the focus: a button that has the keyboard focus looks unlike the default button,
// at 100 % and at 200 %. The focused button keeps a plain frame and carries a focus mark inside;
// the default button keeps its own outline.

#include "views/windowstyle.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace tw;

namespace {

QImage rendered(QWidget* widget, qreal scale) {
    QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

// Pixels that differ between two images of one size, either in the outer frame `ring` pixels
// wide or inside it.
struct Difference {
    int frame = 0;
    int inside = 0;
};

Difference difference(const QImage& a, const QImage& b, int ring) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            const bool inFrame = x < ring || y < ring || x >= a.width() - ring || y >= a.height() - ring;
            ++(inFrame ? d.frame : d.inside);
        }
    return d;
}

} // namespace

class TstWindowStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        installWindowStyle();
        QStyle* installed = QApplication::style();
        installWindowStyle();  // a second call keeps the one style
        QCOMPARE(QApplication::style(), installed);
        QVERIFY(qobject_cast<WindowStyle*>(installed));
    }

    void focusedButtonIsNotTheDefaultLook_data() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("200 %") << 2.0;
    }

    void focusedButtonIsNotTheDefaultLook() {
        QFETCH(qreal, scale);
        // Three buttons alike but for their part: one focused from the keyboard, the dialog's
        // default button, and a plain one. The focused one is no auto-default button, so the
        // default stays where it is, as beside a check box or in a wizard.
        QDialog dialog;
        dialog.resize(400, 60);
        auto* focused = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* byDefault = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* plain = new QPushButton(QStringLiteral("OK"), &dialog);
        int x = 10;
        for (QPushButton* button : {focused, byDefault, plain}) {
            button->setGeometry(x, 15, 110, 28);
            button->setAutoDefault(false);
            x += 125;
        }
        byDefault->setDefault(true);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        focused->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Tab);
        QTest::keyClick(&dialog, Qt::Key_Backtab);
        QVERIFY(focused->hasFocus());
        QVERIFY(byDefault->isDefault() && !focused->isDefault());

        const QImage plainLook = rendered(plain, scale);
        const int ring = qRound(scale * 2);
        const Difference focus = difference(rendered(focused, scale), plainLook, ring);
        const Difference asDefault = difference(rendered(byDefault, scale), plainLook, ring);
        // The default button's outline sets it apart; the focus leaves the frame as it is.
        QVERIFY2(asDefault.frame > 0, "the default button looks like any other");
        QVERIFY2(focus.frame == 0, qPrintable(QStringLiteral("the focused button has %1 pixels of the default "
                                                             "outline").arg(focus.frame)));
        // The focus mark runs round the inside of the button: at least half its inner perimeter.
        const int perimeter = plainLook.width() + plainLook.height();
        QVERIFY2(focus.inside >= perimeter / 2, qPrintable(QStringLiteral("focus mark of %1 pixels").arg(focus.inside)));

    }
};

QTEST_MAIN(TstWindowStyle)
#include "tst_windowstyle.moc"
