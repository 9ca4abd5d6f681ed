// Reading and writing profile files: names without regard to case, the 100-character buffer,
// defaults, and a writer that keeps every other line.

#include "platform/profile.h"

#include "filecontents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

const QByteArray kNoFile;  // null: the file does not exist

} // namespace

class TstProfile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void read_data();
    void read();
    void write_data();
    void write();
    void refused_data();
    void refused();
    void writtenValueReadsBack();
    void namesWithBlanksFindTheirLine();
    void unreadableFileGivesDefaultAndIsNotReplaced();

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString file_;
    void createFile(const QByteArray& contents);
};

void TstProfile::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    file_ = folder_->filePath(QStringLiteral("Settings.ini"));
}

void TstProfile::createFile(const QByteArray& contents)
{
    if (contents.isNull())
        return;
    QVERIFY(test::writeFileContents(file_, contents));
}

void TstProfile::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    const QString longValue = QString(60, QLatin1Char('a')) + QString(90, QLatin1Char('b'));
    const QString cut = longValue.left(99);

    QTest::newRow("missing file") << kNoFile << "All Tasks" << "Interval" << "30" << "30";
    QTest::newRow("empty file") << QByteArray("") << "All Tasks" << "Interval" << "30" << "30";
    QTest::newRow("section in other case") << QByteArray("[All tasks]\nInterval=10\n") << "All Tasks" << "Interval"
                                           << "30" << "10";
    QTest::newRow("key in other case") << QByteArray("[All Tasks]\nINTERVAL=10\n") << "All Tasks" << "Interval"
                                       << "30" << "10";
    QTest::newRow("missing section") << QByteArray("[Other]\nInterval=10\n") << "All Tasks" << "Interval" << "30"
                                     << "30";
    QTest::newRow("missing key") << QByteArray("[All Tasks]\nSound=None\n") << "All Tasks" << "Interval" << "30"
                                 << "30";
    QTest::newRow("blanks trimmed") << QByteArray("  [ All Tasks ]  \n  Interval  =  10  \n") << "All Tasks"
                                    << "Interval" << "30" << "10";
    QTest::newRow("empty value is no default") << QByteArray("[All Tasks]\nInterval=\n") << "All Tasks"
                                               << "Interval" << "30" << "";
    QTest::newRow("equals sign in value") << QByteArray("[All Tasks]\nSound=a=b\n") << "All Tasks" << "Sound"
                                          << "None" << "a=b";
    QTest::newRow("long value cut to 99") << "[All Tasks]\nSound=" + longValue.toUtf8() + "\n" << "All Tasks"
                                          << "Sound" << "None" << cut;
    QTest::newRow("long default cut to 99") << kNoFile << "All Tasks" << "Sound" << longValue << cut;
    QTest::newRow("comments are no keys") << QByteArray("[All Tasks]\n;Interval=5\n  # Interval=6\nInterval=7\n")
                                          << "All Tasks" << "Interval" << "30" << "7";
    QTest::newRow("duplicate keys: first wins") << QByteArray("[All Tasks]\nInterval=5\ninterval=6\n")
                                                << "All Tasks" << "Interval" << "30" << "5";
    QTest::newRow("key of another section") << QByteArray("[Other]\nInterval=5\n[All Tasks]\nSound=x\n")
                                            << "All Tasks" << "Interval" << "30" << "30";
    QTest::newRow("section given twice") << QByteArray("[All Tasks]\nSound=x\n[Other]\nInterval=5\n[all tasks]\n"
                                                       "Interval=10\n")
                                         << "All Tasks" << "Interval" << "30" << "10";
    QTest::newRow("CR LF lines") << QByteArray("[All Tasks]\r\nInterval=10\r\n") << "All Tasks" << "Interval"
                                 << "30" << "10";
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[All Tasks]\nSound=Gl\xC3\xB6" "ckchen\n")
                                << "All Tasks" << "Sound" << "None" << QString::fromUtf8("Glöckchen");
    QTest::newRow("Latin-1 value") << QByteArray("[All Tasks]\nSound=C:\\m\xe9lodie.wav\n") << "All Tasks" << "Sound"
                                   << "" << QString::fromUtf8("C:\\m\u00e9lodie.wav");
    QTest::newRow("names with blanks") << QByteArray("[All Tasks]\nInterval=10\n") << " All Tasks " << " Interval "
                                       << "30" << "10";
    QTest::newRow("no final line break") << QByteArray("[All Tasks]\nInterval=10") << "All Tasks" << "Interval"
                                         << "30" << "10";
    // Only the file's first bytes can be its UTF-8 mark; on a later line it is a character,
    // and that line is no section.
    QTest::newRow("UTF-8 mark on a later line") << QByteArray("[All Tasks]\n\xEF\xBB\xBF[Other]\nInterval=10\n")
                                                << "All Tasks" << "Interval" << "30" << "10";
    QTest::newRow("UTF-8 mark twice at the start") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[All Tasks]\nInterval=10\n")
                                                   << "All Tasks" << "Interval" << "30" << "30";
}

void TstProfile::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    createFile(contents);
    QCOMPARE(profile::readString(file_, section, key, defaultValue), expected);
}

void TstProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Every case writes into the section "All tasks".
    QTest::newRow("missing file") << kNoFile << "Interval" << "10" << QByteArray("[All tasks]\nInterval=10\n");
    QTest::newRow("empty file") << QByteArray("") << "Interval" << "10" << QByteArray("[All tasks]\nInterval=10\n");
    QTest::newRow("key replaced, comments and other keys kept")
        << QByteArray("; my settings\n[All Tasks]\n# scan every\n  interval = 30  \nSound=x\nMaintenance=0\n")
        << "Interval" << "10"
        << QByteArray("; my settings\n[All Tasks]\n# scan every\nInterval=10\nSound=x\nMaintenance=0\n");
    QTest::newRow("key added at the end of its section")
        << QByteArray("[All Tasks]\nSound=x\n\n[Other]\nA=1\n") << "Interval" << "10"
        << QByteArray("[All Tasks]\nSound=x\nInterval=10\n\n[Other]\nA=1\n");
    QTest::newRow("missing section added at the end")
        << QByteArray("[Other]\nA=1\n") << "Interval" << "10" << QByteArray("[Other]\nA=1\n[All tasks]\nInterval=10\n");
    QTest::newRow("duplicate keys: the first is written")
        << QByteArray("[All Tasks]\nInterval=5\nInterval=6\n") << "Interval" << "10"
        << QByteArray("[All Tasks]\nInterval=10\nInterval=6\n");
    QTest::newRow("key of another section untouched")
        << QByteArray("[Other]\nInterval=5\n[All Tasks]\n") << "Interval" << "10"
        << QByteArray("[Other]\nInterval=5\n[All Tasks]\nInterval=10\n");
    QTest::newRow("lines that are no keys kept")
        << QByteArray("a stray line\n[All Tasks]\nnot a key\n") << "Interval" << "10"
        << QByteArray("a stray line\n[All Tasks]\nnot a key\nInterval=10\n");
    QTest::newRow("CR LF kept") << QByteArray("[All Tasks]\r\nSound=x\r\n") << "Interval" << "10"
                                << QByteArray("[All Tasks]\r\nSound=x\r\nInterval=10\r\n");
    QTest::newRow("UTF-8 mark kept") << QByteArray("\xEF\xBB\xBF[All Tasks]\nInterval=5\n") << "Interval" << "10"
                                     << QByteArray("\xEF\xBB\xBF[All Tasks]\nInterval=10\n");
    QTest::newRow("Latin-1 line kept byte for byte")
        << QByteArray("[All Tasks]\nSound=C:\\m\xe9lodie.wav\nInterval=5\n") << "Interval" << "10"
        << QByteArray("[All Tasks]\nSound=C:\\m\xe9lodie.wav\nInterval=10\n");
    QTest::newRow("each line keeps its own line break")
        << QByteArray("[All Tasks]\r\nSound=x\nInterval=5\r\n[Other]\nA=1") << "Interval" << "10"
        << QByteArray("[All Tasks]\r\nSound=x\nInterval=10\r\n[Other]\nA=1");
    QTest::newRow("added line takes the break of the line before")
        << QByteArray("[All Tasks]\nSound=x\r\n[Other]\n") << "Interval" << "10"
        << QByteArray("[All Tasks]\nSound=x\r\nInterval=10\r\n[Other]\n");
    QTest::newRow("unterminated last line ended")
        << QByteArray("[All Tasks]\r\nSound=x") << "Interval" << "10"
        << QByteArray("[All Tasks]\r\nSound=x\r\nInterval=10\r\n");
    QTest::newRow("unterminated last line ending in CR completed")
        << QByteArray("[All Tasks]\nSound=x\r") << "Interval" << "10"
        << QByteArray("[All Tasks]\nSound=x\r\nInterval=10\n");
    QTest::newRow("empty value") << QByteArray("[All Tasks]\nInterval=5\n") << "Interval" << ""
                                 << QByteArray("[All Tasks]\nInterval=\n");
}

void TstProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    createFile(before);
    QVERIFY(profile::writeString(file_, QStringLiteral("All tasks"), key, value));
    QCOMPARE(test::fileContents(file_), after);
}

void TstProfile::refused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QByteArray existing("[All Tasks]\nInterval=30\n");
    QTest::newRow("line feed in value") << existing << "All tasks" << "Interval" << "10\nMaintenance=0";
    QTest::newRow("carriage return in value") << existing << "All tasks" << "Interval" << "10\rMaintenance=0";
    QTest::newRow("line break in key") << existing << "All tasks" << "Interval\n[Other]" << "10";
    QTest::newRow("line break in section") << existing << "All tasks]\n[Other" << "Interval" << "10";
    QTest::newRow("line break, no file") << kNoFile << "All tasks" << "Interval" << "10\n";
    QTest::newRow("equals sign in key") << existing << "All tasks" << "Interval=5" << "10";
    QTest::newRow("empty key") << existing << "All tasks" << " " << "10";
}

void TstProfile::refused()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    createFile(before);
    QVERIFY(!profile::writeString(file_, section, key, value));
    QCOMPARE(QFile::exists(file_), !before.isNull());
    QCOMPARE(test::fileContents(file_), before.isNull() ? QByteArray() : before);
}

// What the writer stores the reader finds, trimmed and cut to the buffer, also in a section
// spelled differently.
void TstProfile::writtenValueReadsBack()
{
    const QString longValue(150, QLatin1Char('v'));
    QVERIFY(profile::writeString(file_, QStringLiteral("All tasks"), QStringLiteral("Sound"), longValue));
    QVERIFY(profile::writeString(file_, QStringLiteral("All tasks"), QStringLiteral("Interval"), QStringLiteral(" 10 ")));
    QCOMPARE(profile::readString(file_, QStringLiteral("ALL TASKS"), QStringLiteral("sound"), QString()),
             longValue.left(99));
    QCOMPARE(profile::readString(file_, QStringLiteral("All Tasks"), QStringLiteral("Interval"), QString()),
             QStringLiteral("10"));
}

// Names are written without their surrounding blanks and looked up the same way, so writing
// again replaces the line written before.
void TstProfile::namesWithBlanksFindTheirLine()
{
    createFile("[All Tasks]\nSound=x\n");
    QVERIFY(profile::writeString(file_, QStringLiteral(" All tasks "), QStringLiteral(" Interval "), QStringLiteral("10")));
    QVERIFY(profile::writeString(file_, QStringLiteral(" All tasks "), QStringLiteral(" Interval "), QStringLiteral("20")));
    QCOMPARE(test::fileContents(file_), QByteArray("[All Tasks]\nSound=x\nInterval=20\n"));
    QCOMPARE(profile::readString(file_, QStringLiteral(" All Tasks "), QStringLiteral(" interval "), QStringLiteral("30")),
             QStringLiteral("20"));
}

void TstProfile::unreadableFileGivesDefaultAndIsNotReplaced()
{
    QVERIFY(QDir().mkdir(file_));
    QCOMPARE(profile::readString(file_, QStringLiteral("All Tasks"), QStringLiteral("Interval"), QStringLiteral("30")),
             QStringLiteral("30"));
    QVERIFY(!profile::writeString(file_, QStringLiteral("All tasks"), QStringLiteral("Interval"), QStringLiteral("10")));
    QVERIFY(QFileInfo(file_).isDir());
}

QTEST_GUILESS_MAIN(TstProfile)
#include "tst_profile.moc"
