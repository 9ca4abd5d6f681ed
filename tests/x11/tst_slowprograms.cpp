// Slow programs get every character: rounds with more characters off the layout than there are
// spare keycodes, typed into a Tk entry, a GTK entry that is paused in every round and a busy
// program that answers pings, under Xvfb.

// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/x11/x11programs.h"
#include "x11testing.h"
#include "xserver.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <csignal>
#include <thread>

using tw::test::XProbe;
using tw::test::XServer;

class TestSlowPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void roundsIntoSlowPrograms_data();
    void roundsIntoSlowPrograms();

private:
    struct Started {
        tw::TaskId task = 0;
        QString file;
    };
    Started start(const QString& command, const QString& file)
    {
        const Started s{programs_->start(command, tw::WindowNormal), file};
        started_.push_back(s.task);
        return s;
    }
    // Characters missing from the us layout, more of them than there are spare keycodes.
    QString offLayoutText() const
    {
        const std::size_t spare = probe_->emptyKeycodes().size();
        QString text;
        for (std::size_t i = 0; i < spare + 13; ++i) {
            text += QChar(static_cast<char16_t>(0x0430 + i % 32)); // Cyrillic а .. я
            if (i >= 32)
                text += QChar(static_cast<char16_t>(0x03b1 + i % 24)); // Greek α ..
            if (i % 5 == 0)
                text += QLatin1Char('k');
        }
        return text;
    }

    std::unique_ptr<XServer> x_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<tw::Programs> programs_;
    QTemporaryDir dir_;
    std::vector<tw::TaskId> started_;
};

void TestSlowPrograms::initTestCase()
{
    QVERIFY(dir_.isValid());
    // No window manager: openbox reads the keymap again after every change of ours and lags
    // far behind over sixteen rounds of them, which is its business, not this test's.
    const QString error = tw::test::startXServer(x_, probe_, false);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    programs_ = tw::makeX11Programs();
}

void TestSlowPrograms::cleanupTestCase()
{
    programs_.reset();
    probe_.reset();
    x_.reset();
}

void TestSlowPrograms::cleanup()
{
    for (const tw::TaskId task : started_)
        ::kill(static_cast<pid_t>(task), SIGTERM);
    started_.clear();
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
}

void TestSlowPrograms::roundsIntoSlowPrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("paused"); // stopped with SIGSTOP for a while in every round
    const QString tk = QStringLiteral("/usr/bin/python3 '") + tw::test::toolPath(QStringLiteral("tkentry.py"))
        + QLatin1Char('\'');
    QTest::newRow("busy program answering pings")
        << tw::test::toolPath(QStringLiteral("keyrecorder")) + QStringLiteral(" %1 --stall 300") << false;
    QTest::newRow("Tk entry") << tk << false;
    QTest::newRow("GTK entry, paused") << QStringLiteral("zenity --entry") << true;
}

void TestSlowPrograms::roundsIntoSlowPrograms()
{
    // Each round binds more characters than there are spare keycodes, so keycodes are given
    // new symbols while the program still has keys with the old ones to read.
    QFETCH(QString, program);
    QFETCH(bool, paused);
    const QString text = offLayoutText();
    const bool recorder = program.contains(QLatin1String("keyrecorder"));
    const QString file = dir_.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    const Started target = recorder
        ? start(program.arg(tw::test::quotedArg(file)), file)
        : start(QStringLiteral("sh -c \"exec env LC_ALL=C.UTF-8 %1 > '%2'\"").arg(program, file), file);
    // zenity takes one line and ends with it; the others take a line per round.
    const bool oneLine = program.startsWith(QLatin1String("zenity"));
    QString expected;
    try {
        for (int round = 0; round < 16; ++round) {
            programs_->activate(target.task, 10000);
            std::thread pauser;
            if (paused) {
                pauser = std::thread([pid = static_cast<pid_t>(target.task)] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ::kill(pid, SIGSTOP);
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    ::kill(pid, SIGCONT);
                });
            }
            const QString keys = tw::test::keySyntaxFor(text) + (oneLine || recorder ? QString() : QStringLiteral("~"));
            try {
                programs_->sendKeys(keys);
            } catch (...) {
                if (pauser.joinable())
                    pauser.join();
                throw;
            }
            if (pauser.joinable())
                pauser.join();
            expected += text + (oneLine || recorder ? QString() : QStringLiteral("\n"));
        }
        if (oneLine) {
            programs_->sendKeys(QStringLiteral("~"));
            expected += QLatin1Char('\n');
        }
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    const QString got = QString::fromUtf8(tw::test::waitForBytes(target.file, expected.toUtf8().size(), 20000));
    const QStringList gotRounds = got.split(QLatin1Char('\n'));
    const QStringList wantRounds = expected.split(QLatin1Char('\n'));
    QCOMPARE(gotRounds, wantRounds);
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestSlowPrograms)
#include "tst_slowprograms.moc"
