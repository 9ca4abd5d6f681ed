// The command-line Browse: programs and desktop entries become command lines that the program
// start splits back into the intended words; the sound Browse; cancelling keeps the box.

#include "editing/programbrowse.h"

#include "platform/x11/commandline.h"
#include "recordingdialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

class TstProgramBrowse : public QObject {
    Q_OBJECT
private slots:
    void chosenFileBecomesCommand_data();
    void chosenFileBecomesCommand();
    void entryWithoutCommandKeepsTheBox_data();
    void entryWithoutCommandKeepsTheBox();
    void cancelKeepsTheBox();
    void soundBrowse();
};

namespace {

const QString kCurrent = QStringLiteral("old-command --flag");

} // namespace

void TstProgramBrowse::chosenFileBecomesCommand_data() {
    QTest::addColumn<QString>("fileName");   // chosen file, made in a temporary folder
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("words");  // what the command line splits into

    QTest::newRow("program") << "tool" << QByteArray("#!/bin/sh\n") << QStringList{"@/tool"};
    QTest::newRow("program path with blanks") << "My Programs/run it.sh" << QByteArray()
                                              << QStringList{"@/My Programs/run it.sh"};
    QTest::newRow("program path with a quote") << "it's \"here\"/x" << QByteArray() << QStringList{"@/it's \"here\"/x"};
    QTest::newRow("entry, field code") << "gedit.desktop"
                                       << QByteArray("[Desktop Entry]\nType=Application\nName=Editor\nExec=gedit %U\n")
                                       << QStringList{"gedit"};
    QTest::newRow("entry, codes among arguments")
        << "vlc.desktop" << QByteArray("[Desktop Entry]\nExec = vlc --started-from-file %F --icon %i %c %k\n")
        << QStringList{"vlc", "--started-from-file", "--icon"};
    QTest::newRow("entry, quoted path with blanks")
        << "app.desktop" << QByteArray("[Desktop Entry]\nExec=\"/opt/My App/bin/app\" --new-window %f\n")
        << QStringList{"/opt/My App/bin/app", "--new-window"};
    QTest::newRow("entry, escapes in quotes")
        << "sh.desktop" << QByteArray("[Desktop Entry]\nExec=sh -c \"echo \\\\$HOME \\\\\\\\ \\\"x\\\"; ls\" %u\n")
        << QStringList{"sh", "-c", "echo $HOME \\ \"x\"; ls"};
    QTest::newRow("entry, percent sign and code inside an argument")
        << "printf.desktop" << QByteArray("[Desktop Entry]\nExec=printf 100%% --file=%f\n")
        << QStringList{"printf", "100%", "--file="};
    QTest::newRow("entry, empty quoted argument kept")
        << "e.desktop" << QByteArray("[Desktop Entry]\nExec=prog \"\" %U\n") << QStringList{"prog", ""};
    QTest::newRow("entry, actions and comments ignored")
        << "multi.desktop"
        << QByteArray("# Exec=wrong\n[Desktop Action New]\nExec=wrong --new\n\n[Desktop Entry]\n"
                      "Name=Multi\nExec[de]=falsch\nTryExec=nothing\nExec=right %U\n[Desktop Action Two]\nExec=wrong2\n")
        << QStringList{"right"};
    QTest::newRow("entry, upper-case extension") << "X.DESKTOP" << QByteArray("[Desktop Entry]\nExec=xterm\n")
                                                 << QStringList{"xterm"};
}

void TstProgramBrowse::chosenFileBecomesCommand() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    words.replaceInStrings(QStringLiteral("@"), dir.path());

    test::RecordingDialogs dialogs;
    dialogs.openFileResults << path;
    const QString command = browseForCommand(dialogs, nullptr, QStringLiteral("Browse"), kCurrent);
    QCOMPARE(x11::splitCommandLine(command), words);
    QCOMPARE(dialogs.openFileFilters, QStringList{"Programs (*);;Applications (*.desktop)"});
    QCOMPARE(dialogs.openFileFolders, QStringList{"/usr/bin"});
    QVERIFY(dialogs.messages.isEmpty());
}

void TstProgramBrowse::entryWithoutCommandKeepsTheBox_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("no Exec") << QByteArray("[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    QTest::newRow("Exec of an action only") << QByteArray("[Desktop Action New]\nExec=prog\n[Desktop Entry]\nName=X\n");
    QTest::newRow("only field codes") << QByteArray("[Desktop Entry]\nExec=%U\n");
    QTest::newRow("open quote") << QByteArray("[Desktop Entry]\nExec=\"/opt/app --x\n");
}

void TstProgramBrowse::entryWithoutCommandKeepsTheBox() {
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.desktop"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    test::RecordingDialogs dialogs;
    dialogs.openFileResults << path;
    QCOMPARE(browseForCommand(dialogs, nullptr, QStringLiteral("Browse"), kCurrent), kCurrent);
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.messages[0].text.contains(path));
    QCOMPARE(dialogs.messages[0].flags, int(MbIconExclamation));
}

void TstProgramBrowse::cancelKeepsTheBox() {
    test::RecordingDialogs dialogs;
    QCOMPARE(browseForCommand(dialogs, nullptr, QStringLiteral("Browse"), kCurrent), kCurrent);
    QCOMPARE(dialogs.openFileCaptions, QStringList{"Browse"});
    QCOMPARE(browseForSound(dialogs, nullptr, QStringLiteral("Sound"), QStringLiteral("/x/bell.wav")),
             QStringLiteral("/x/bell.wav"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TstProgramBrowse::soundBrowse() {
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("old.wav"));
    test::RecordingDialogs dialogs;
    dialogs.openFileResults << QStringLiteral("/sounds/new bell.ogg") << QStringLiteral("/sounds/b.oga");
    // A chosen sound file is taken as it stands: it is a path, not a command line.
    QCOMPARE(browseForSound(dialogs, nullptr, QStringLiteral("Sound"), current), QStringLiteral("/sounds/new bell.ogg"));
    QCOMPARE(browseForSound(dialogs, nullptr, QStringLiteral("Sound"), QString()), QStringLiteral("/sounds/b.oga"));
    QCOMPARE(dialogs.openFileFilters.value(0), QStringLiteral("Sound Files (*.wav *.ogg *.oga)"));
    // It starts in the folder of the current file, when there is one.
    QCOMPARE(dialogs.openFileFolders, (QStringList{dir.path(), QString()}));
}

QTEST_MAIN(TstProgramBrowse)
#include "tst_programbrowse.moc"
