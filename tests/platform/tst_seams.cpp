// The small platform seams: the timer whose interval 0 means stopped, the real message boxes
// with their flags and answers, centring and the pointer.

#include "platform/dialogs.h"
#include "platform/timer.h"
#include "platform/ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QtTest>

using namespace tw;

class SeamsTest : public QObject {
    Q_OBJECT
private slots:
    void timerWithIntervalZeroNeverFires() {
        Timer timer;
        QSignalSpy fired(&timer, &Timer::timeout);
        timer.setInterval(0);
        QVERIFY(!timer.isRunning());
        QTest::qWait(50);
        QCOMPARE(fired.count(), 0);
        timer.setInterval(10);
        QVERIFY(timer.isRunning());
        QTRY_VERIFY(fired.count() >= 2);
        timer.setInterval(0);
        const auto seen = fired.count();
        QTest::qWait(50);
        QCOMPARE(fired.count(), seen);
    }

    void disabledTimerKeepsItsInterval() {
        Timer timer;
        timer.setInterval(120000);  // intervals above 65535 ms are fine
        QVERIFY(timer.isRunning());
        timer.setEnabled(false);
        QVERIFY(!timer.isRunning());
        QCOMPARE(timer.interval(), 120000);
        timer.setEnabled(true);
        QVERIFY(timer.isRunning());
        timer.setInterval(-5);
        QCOMPARE(timer.interval(), 0);
        QVERIFY(!timer.isRunning());
    }

    // The real message box: buttons, default button, icon and title follow the flags, and the
    // answer codes are 1, 6 and 7.
    void messageBoxFollowsItsFlags_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << 0 << "" << int(QMessageBox::NoIcon) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                            << int(AnswerOk);
        QTest::newRow("delete question, yes") << 4 + 16 + 256 << "Delete this Task ?" << int(QMessageBox::Critical)
                                              << int(QMessageBox::Yes) << int(QMessageBox::No) << int(AnswerYes);
        QTest::newRow("close question, no") << 4 + 32 + 256 << "Close Tickwell ?" << int(QMessageBox::Question)
                                            << int(QMessageBox::No) << int(QMessageBox::No) << int(AnswerNo);
        QTest::newRow("yes default") << 4 << "" << int(QMessageBox::NoIcon) << int(QMessageBox::Yes)
                                     << int(QMessageBox::Yes) << int(AnswerYes);
        QTest::newRow("exclamation") << 48 << "" << int(QMessageBox::Warning) << int(QMessageBox::Ok)
                                     << int(QMessageBox::Ok) << int(AnswerOk);
    }
    void messageBoxFollowsItsFlags() {
        QFETCH(int, flags);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, press);
        QFETCH(int, defaultButton);
        QFETCH(int, answer);
        QString shownTitle;
        int shownIcon = -1;
        int shownDefault = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            shownTitle = box->windowTitle();
            shownIcon = box->icon();
            shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(press)))
                button->click();
            else
                box->done(0);
        });
        poll.start(5);
        QtDialogs dialogs;
        QCOMPARE(dialogs.messageBox(nullptr, "text", flags, title), answer);
        QCOMPARE(shownTitle, title.isEmpty() ? QStringLiteral("Tickwell") : title);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownDefault, defaultButton);
    }

    // A notice is on screen when the call returns: it waits for no answer and holds up
    // nothing; OK closes it and it is gone.
    void noticeReturnsAtOnce() {
        QtDialogs dialogs;
        dialogs.showNotice("the log cannot be written", MbIconExclamation);
        QMessageBox* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                shown = box;
        QVERIFY(shown);
        QVERIFY(!shown->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(shown->text(), QStringLiteral("the log cannot be written"));
        QCOMPARE(shown->windowTitle(), QStringLiteral("Tickwell"));
        QCOMPARE(shown->icon(), QMessageBox::Warning);
        QPointer<QMessageBox> box(shown);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(box.isNull());
    }

    void centreUsesTheScreenMiddle() {
        QWidget w;
        w.resize(200, 100);
        ui::centre(&w);
        const QRect screen = w.screen()->geometry();
        QCOMPARE(w.frameGeometry().left(), screen.left() + (screen.width() - w.frameGeometry().width()) / 2);
        QCOMPARE(w.frameGeometry().top(), screen.top() + (screen.height() - w.frameGeometry().height()) / 2);
    }

    void hourglassIsSetAndRestoredOnce() {
        ui::setHourglass();
        ui::setHourglass();
        QVERIFY(ui::isHourglass());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ui::restorePointer();
        QVERIFY(!ui::isHourglass());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        ui::restorePointer();
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(SeamsTest)
#include "tst_seams.moc"
