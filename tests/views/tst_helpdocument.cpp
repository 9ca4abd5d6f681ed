// The help document agrees with the program: the properties dialog's pages by their tab
// captions, the settings section, keys and defaults as the program reads them, the key codes
// of the key syntax, the command-line options and the ways the program's folder is chosen.

#include "app/startoptions.h"
#include "platform/keysyntax.h"
#include "platform/paths.h"
#include "ui_Form2.h"
#include "views/settings.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

QString helpText() {
    QFile file(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../resources/help/tickwell-help.html")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no help document at %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

// The part of the help from the heading with `id` up to the next heading.
QString section(const QString& help, const char* id) {
    const qsizetype start = help.indexOf(QStringLiteral("<h2 id=\"%1\">").arg(QLatin1String(id)));
    if (start < 0)
        qFatal("the help has no section %s", id);
    const qsizetype end = help.indexOf(QStringLiteral("<h2 "), start + 1);
    return help.mid(start, end < 0 ? -1 : end - start);
}

QStringList captures(const QString& text, const QString& pattern) {
    QStringList found;
    const QRegularExpression re(pattern);
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// Everything the program reads from one Settings.ini, as one comparable text.
QString readings(const QString& file) {
    const settings::StartupSettings s = settings::readStartupSettings(file);
    return QStringLiteral("Maintenance %1, RetroScan %2, AdvanceDate %3, Interval %4, Sound %5, Appactivate %6, "
                          "Confirm %7, StartUnderX11 %8, WaylandPortal %9, MinimizeToTray %10")
        .arg(settings::maintenanceRequested(file))
        .arg(s.retroScan)
        .arg(s.advanceDate)
        .arg(s.intervalSeconds)
        .arg(s.sound)
        .arg(s.appActivate)
        .arg(settings::confirmOnClose(file))
        .arg(s.startUnderX11)
        .arg(s.waylandPortal)
        .arg(settings::minimizeToTray(file));
}

void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

class TstHelpDocument : public QObject {
    Q_OBJECT
private slots:
    // Each page the help names is a tab of the properties dialog, and the options are on the
    // tab that holds them.
    void propertiesPagesAsTheirTabs() {
        QDialog dialog;
        Ui::Form2 ui;
        ui.setupUi(&dialog);
        QStringList tabs;
        for (int i = 0; i < ui.SSTab1->count(); ++i)
            tabs << ui.SSTab1->tabText(i).remove(QLatin1Char('&'));

        const QString help = helpText();
        const QStringList named = captures(section(help, "properties"), QStringLiteral("<b>([^<]+)</b>"));
        for (const QString& tab : tabs)
            QVERIFY2(named.contains(tab), qPrintable(tab + " is not named where the help describes the dialog"));
        const QStringList pages = captures(help, QStringLiteral("<b>([^<]+)</b> page"));
        QVERIFY(!pages.isEmpty());
        for (const QString& page : pages)
            QVERIFY2(tabs.contains(page), qPrintable(page + " is no page of the properties dialog"));

        QString optionsTab;
        for (int i = 0; i < ui.SSTab1->count(); ++i)
            if (ui.SSTab1->widget(i)->isAncestorOf(ui.chkRetro) && ui.SSTab1->widget(i)->isAncestorOf(ui.Slider1))
                optionsTab = tabs.at(i);
        QVERIFY(!optionsTab.isEmpty());
        QCOMPARE(captures(section(help, "options"), QStringLiteral("<b>([^<]+)</b> page")), QStringList{optionsTab});
    }

    // The keys, each with the default the help gives, read as the program reads a missing key;
    // and a value under the section as the help spells it is read.
    void settingsKeysAndDefaults() {
        const QString options = section(helpText(), "options");
        const QStringList sections = captures(options, QStringLiteral("<code>\\[([^\\]]+)\\]</code>"));
        QVERIFY(!sections.isEmpty());
        const QString sectionName = sections.constFirst();
        const QRegularExpression row(QStringLiteral("<tr><td>(\\w+)</td><td>([^<]*)</td>"));
        QStringList keys;
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("Settings.ini"));
        const QString defaults = readings(file);
        for (auto it = row.globalMatch(options); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            keys << m.captured(1);
            writeFile(file, QStringLiteral("[%1]\n%2=%3\n").arg(sectionName, m.captured(1), m.captured(2)));
            QVERIFY2(readings(file) == defaults, qPrintable(m.captured(1) + "=" + m.captured(2) + ": " + readings(file)));
        }
        keys.sort();
        QCOMPARE(keys, (QStringList{"AdvanceDate", "Appactivate", "Confirm", "Interval", "Maintenance",
                                    "MinimizeToTray", "RetroScan", "Sound", "StartUnderX11", "WaylandPortal"}));
        writeFile(file, QStringLiteral("[%1]\nInterval=45\n").arg(sectionName));
        QCOMPARE(settings::readStartupSettings(file).intervalSeconds, 45);
    }

    // Every code in the help's key table is one the key syntax takes, and every key it takes
    // is in the table.
    void keyCodes() {
        const QString keys = section(helpText(), "keys");
        const QStringList codes = captures(keys, QStringLiteral("(\\{[A-Z0-9]+\\})"));
        QVERIFY(!codes.isEmpty());
        for (const QString& code : codes) {
            try {
                QCOMPARE(parseKeySyntax(code).size(), std::size_t{1});
            } catch (const KeySyntaxError& error) {
                QFAIL(qPrintable(code + ": " + QString::fromStdString(error.what())));
            }
        }
        for (int k = int(NamedKey::Backspace); k <= int(NamedKey::F16); ++k) {
            const QString name = keyCodeName(static_cast<NamedKey>(k));
            const bool inRange = name.startsWith(QLatin1Char('F')) && name.size() > 1 && name.mid(1).toInt() > 0;
            QVERIFY2(codes.contains(QLatin1Char('{') + name + QLatin1Char('}')) || inRange,
                     qPrintable(name + " is missing from the help's key table"));
        }
        QVERIFY(keys.contains(QStringLiteral("{F1}, {F2}, ... {F16}")));
    }

    // The options that --help lists are those the help document explains, and the program
    // folder's rule names each way of choosing it.
    void commandLineAndProgramFolder() {
        const QString help = helpText();
        const QString listed = parseStartOptions({QStringLiteral("tickwell"), QStringLiteral("--help")}).out;
        const QString pattern = QStringLiteral("(?:^|[ ,>\\[])(--?[a-z]+)\\b");
        QStringList fromProgram = captures(listed.section(QLatin1Char('\n'), 0, 0), pattern);
        QStringList fromHelp = captures(section(help, "commandline"), pattern);
        fromProgram.removeDuplicates();
        fromHelp.removeDuplicates();
        fromProgram.sort();
        fromHelp.sort();
        QVERIFY(fromHelp.contains(QStringLiteral("-h")) && fromHelp.contains(QStringLiteral("-v")));
        fromHelp.removeAll(QStringLiteral("-h"));
        fromHelp.removeAll(QStringLiteral("-v"));
        QCOMPARE(fromHelp, fromProgram);

        const QString files = section(help, "files");
        for (const QString& way : {QStringLiteral("--home"), QStringLiteral("TICKWELL_HOME"),
                                   paths::userDataFolder(QString(), QStringLiteral("~")),
                                   QStringLiteral("$XDG_DATA_HOME/tickwell"), QStringLiteral("build tree")})
            QVERIFY2(files.contains(way), qPrintable(way + " is not among the ways the folder is chosen"));
    }
};

QTEST_MAIN(TstHelpDocument)
#include "tst_helpdocument.moc"
