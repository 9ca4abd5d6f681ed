// The environment of a started program: in a Wayland session with StartUnderX11 the variables
// that ask toolkits for X11 windows are added; otherwise, and with the option off, it is ours
// unchanged. An assignment in the task's own command line still wins. No display is needed:
// starting a program does not open one.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/x11/x11programs.h"
#include "waituntil.h"

using namespace tw;

namespace {

const QStringList kX11Variables{
    QStringLiteral("GDK_BACKEND=x11"),     QStringLiteral("QT_QPA_PLATFORM=xcb"),
    QStringLiteral("SDL_VIDEODRIVER=x11"), QStringLiteral("MOZ_ENABLE_WAYLAND=0"),
    QStringLiteral("CLUTTER_BACKEND=x11"), QStringLiteral("ELECTRON_OZONE_PLATFORM_HINT=x11"),
};

// The environment a program started with `commandLine` (which names %1, the file to write it
// to) saw, one variable a line, sorted.
QStringList startedEnvironment(Programs& programs, const QString& commandLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("env.txt"));
    programs.start(commandLine.arg(file), WindowNormal);
    QByteArray text;
    tw::test::waitUntil([&] {
        QFile f(file);
        text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return text.endsWith("END\n");
    });
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("END"));
    lines.sort();
    return lines;
}

// What `env` prints for our environment with `assignments` put in, sorted.
QStringList ourEnvironmentWith(const QStringList& assignments)
{
    QStringList lines;
    QStringList names;
    for (const QString& a : assignments)
        names << a.section(QLatin1Char('='), 0, 0);
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
        if (!names.contains(entry.section(QLatin1Char('='), 0, 0)))
            lines << entry;
    lines << assignments;
    lines.sort();
    return lines;
}

// `lines` without the variables that the shell sets itself.
QStringList withoutShellOwn(QStringList lines)
{
    lines.removeIf([](const QString& l) {
        return l.startsWith(QLatin1String("PWD=")) || l.startsWith(QLatin1String("SHLVL="))
            || l.startsWith(QLatin1String("_="));
    });
    return lines;
}

const QString kPrintEnvironment = QStringLiteral("sh -c \"env > '%1.tmp'; echo END >> '%1.tmp'; mv '%1.tmp' '%1'\"");

} // namespace

class TestStartEnvironment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void environment_data();
    void environment();
    void commandLineAssignmentWins();
};

void TestStartEnvironment::initTestCase()
{
    // A variable of ours that the X11 set replaces, so that "unchanged" can be told apart.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("GDK_BACKEND");
}

void TestStartEnvironment::environment_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");  // "-": not set
    QTest::addColumn<bool>("startUnderX11");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("Wayland session") << QByteArray("wayland-1") << true << kX11Variables;
    QTest::newRow("Wayland session, StartUnderX11 0") << QByteArray("wayland-1") << false << QStringList();
    QTest::newRow("X11 session") << QByteArray("-") << true << QStringList();
    QTest::newRow("WAYLAND_DISPLAY empty") << QByteArray("") << true << QStringList();
}

void TestStartEnvironment::environment()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, startUnderX11);
    QFETCH(QStringList, added);
    if (waylandDisplay == "-")
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
    const auto restore = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });

    const std::unique_ptr<Programs> programs = makeX11Programs();
    DesktopOptions options;
    options.startUnderX11 = startUnderX11;
    programs->setDesktopOptions(options);

    QCOMPARE(withoutShellOwn(startedEnvironment(*programs, kPrintEnvironment)),
             withoutShellOwn(ourEnvironmentWith(added)));
}

void TestStartEnvironment::commandLineAssignmentWins()
{
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    const auto restore = qScopeGuard([] { qunsetenv("WAYLAND_DISPLAY"); });
    const std::unique_ptr<Programs> programs = makeX11Programs();
    programs->setDesktopOptions(DesktopOptions{});

    const QStringList seen =
        startedEnvironment(*programs, QStringLiteral("env GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland ") + kPrintEnvironment);
    QVERIFY(seen.contains(QStringLiteral("GDK_BACKEND=wayland")));
    QVERIFY(seen.contains(QStringLiteral("QT_QPA_PLATFORM=wayland")));
    QVERIFY(seen.contains(QStringLiteral("SDL_VIDEODRIVER=x11")));
}

QTEST_GUILESS_MAIN(TestStartEnvironment)
#include "tst_startenvironment.moc"
