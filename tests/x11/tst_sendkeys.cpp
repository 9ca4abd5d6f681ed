// Sending keys into a real X client (the key recorder) under Xvfb: every character arrives as
// typed under the us, de, fr and us dvorak layouts, the key syntax's codes, modifiers, groups
// and repetitions reach the program as keys, malformed strings and missing displays are
// errors of the caller, and no key stays down and no keymap change stays behind.

// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QTemporaryDir>
#include <QtTest>

#include "platform/keysyntax.h"
#include "platform/x11/x11programs.h"
#include "x11testing.h"
#include "xserver.h"

#include <X11/keysym.h>

#include <csignal>

using tw::test::XProbe;
using tw::test::XServer;

class TestSendKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyCharacterUnderEachLayout_data();
    void everyCharacterUnderEachLayout();
    void keySyntaxReachesTheProgram_data();
    void keySyntaxReachesTheProgram();
    void locksDoNotChangeTheCharacters();
    void malformedStringTypesNothing_data();
    void malformedStringTypesNothing();
    void noSpareKeycodeFailsBeforeTheFirstKey();
    void manyUnboundCharactersInOneString();
    void noDisplay();
    void lostDisplay();

private:
    // What the recorder received since init(), once it holds `expected`'s length.
    QByteArray received(qsizetype expected) const
    {
        return tw::test::waitForBytes(file_, expected);
    }
    QStringList receivedKeys(int lines) const
    {
        tw::test::waitUntil([&] {
            return tw::test::readFile(file_ + ".keys").count('\n') >= lines;
        });
        QThread::msleep(50);
        return QString::fromUtf8(tw::test::readFile(file_ + ".keys")).split(QLatin1Char('\n'),
                                                                          Qt::SkipEmptyParts);
    }
    void checkClean(const std::vector<KeySym>& keymapBefore) const
    {
        QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
        QVERIFY2(probe_->keymap() == keymapBefore, "the keymap was not restored");
    }

    std::unique_ptr<XServer> x_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<tw::Programs> programs_;
    QTemporaryDir dir_;
    QString file_;
    tw::TaskId recorder_ = 0;
};

void TestSendKeys::initTestCase()
{
    QVERIFY(dir_.isValid());
    try {
        x_ = std::make_unique<XServer>();
        probe_ = std::make_unique<XProbe>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    programs_ = tw::makeX11Programs();
    file_ = dir_.filePath(QStringLiteral("keys.txt"));
    recorder_ = programs_->start(tw::test::toolPath(QStringLiteral("keyrecorder")) + QLatin1Char(' ')
                                     + tw::test::quotedArg(file_),
                                 tw::WindowNormal);
    QVERIFY(tw::test::waitUntil([&] { return programs_->hasWindow(recorder_); }));
    programs_->activate(recorder_, 5000);
}

void TestSendKeys::cleanupTestCase()
{
    if (recorder_ > 0)
        ::kill(static_cast<pid_t>(recorder_), SIGTERM);
    programs_.reset();
    probe_.reset();
    x_.reset();
}

void TestSendKeys::init()
{
    // The recorder appends, so emptying its files starts each case afresh.
    QFile::resize(file_, 0);
    QFile::resize(file_ + ".keys", 0);
    QVERIFY(probe_->focus() == probe_->windowOf(recorder_));
}

void TestSendKeys::everyCharacterUnderEachLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("variant");
    QTest::newRow("us") << "us" << "";
    QTest::newRow("de") << "de" << "";
    QTest::newRow("fr") << "fr" << "";
    QTest::newRow("us dvorak") << "us" << "dvorak";
}

void TestSendKeys::everyCharacterUnderEachLayout()
{
    QFETCH(QString, layout);
    QFETCH(QString, variant);
    // The same Programs object types under every layout: it follows the keymap changes.
    x_->setLayout(layout, variant);
    const std::vector<KeySym> keymap = probe_->keymap();
    const QByteArray expected = tw::test::layoutCorpus().toUtf8();

    programs_->sendKeys(tw::test::keySyntaxFor(tw::test::layoutCorpus()));

    const QByteArray got = received(expected.size());
    QCOMPARE(QString::fromUtf8(got), QString::fromUtf8(expected));
    QCOMPARE(got, expected);
    checkClean(keymap);
}

void TestSendKeys::keySyntaxReachesTheProgram_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("chars");
    QTest::addColumn<QString>("keyLog"); // key presses, '|' between them

    QTest::newRow("shift group") << "+(ec)" << QByteArray("EC") << "E shift|C shift";
    QTest::newRow("shift one key") << "+ec" << QByteArray("Ec") << "E shift|c none";
    QTest::newRow("capitals type themselves") << "+EC" << QByteArray("EC") << "E shift|C shift";
    QTest::newRow("shift on a digit") << "+1" << QByteArray("!") << "exclam shift";
    QTest::newRow("repeat a character") << "{h 10}" << QByteArray("hhhhhhhhhh") << "";
    QTest::newRow("arrows in a line")
        << "abc{LEFT 3}X" << QByteArray("abcX")
        << "a none|b none|c none|Left none|Left none|Left none|X shift";
    QTest::newRow("ctrl group") << "^(AC)" << QByteArray("\x01\x03")
                                << "A shift+ctrl|C shift+ctrl";
    QTest::newRow("ctrl lower case") << "^(ac)" << QByteArray("\x01\x03") << "a ctrl|c ctrl";
    QTest::newRow("alt") << "%f" << QByteArray("f") << "f alt";
    QTest::newRow("ctrl shift") << "^+a" << QByteArray("\x01") << "A shift+ctrl";
    QTest::newRow("shift on named keys") << "+{LEFT 2}+{END}" << QByteArray()
                                         << "Left shift|Left shift|End shift";
    QTest::newRow("nested groups") << "+(a^(b))c" << QByteArray("A\x02" "c")
                                   << "A shift|B shift+ctrl|c none";
    QTest::newRow("tilde and enter") << "a~{ENTER}" << QByteArray("a\r\r")
                                     << "a none|Return none|Return none";
    QTest::newRow("escapes") << "{+}{^}{%}{~}{(}{)}{[}{]}{{}{}}" << QByteArray("+^%~()[]{}") << "";
    QTest::newRow("repeated brace") << "{{ 3}" << QByteArray("{{{") << "";

    // Every key code of the table, each alias.
    const std::pair<const char*, const char*> codes[] = {
        {"BACKSPACE", "BackSpace none"}, {"BS", "BackSpace none"}, {"BKSP", "BackSpace none"},
        {"BREAK", "Break ctrl"},        {"DELETE", "Delete none"},  {"DEL", "Delete none"},
        {"DOWN", "Down none"},          {"END", "End none"},        {"ENTER", "Return none"},
        {"ESC", "Escape none"},         {"HELP", "Help none"},      {"HOME", "Home none"},
        {"INSERT", "Insert none"},      {"LEFT", "Left none"},      {"PGDN", "Next none"},
        {"PGUP", "Prior none"},         {"PRTSC", "Print none"},    {"RIGHT", "Right none"},
        {"SCROLLLOCK", "Scroll_Lock none"}, {"TAB", "Tab none"},    {"UP", "Up none"},
    };
    for (const auto& [code, log] : codes) {
        QTest::newRow(code) << QStringLiteral("{%1}").arg(QLatin1String(code)) << QByteArray()
                            << QString::fromLatin1(log);
    }
    for (int f = 1; f <= 16; ++f) {
        // F13 to F16 are not on this keymap: they go through a temporary binding.
        QTest::newRow(qPrintable(QStringLiteral("F%1").arg(f)))
            << QStringLiteral("{F%1}").arg(f) << QByteArray()
            << QStringLiteral("F%1 none").arg(f);
    }
}

void TestSendKeys::keySyntaxReachesTheProgram()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, chars);
    QFETCH(QString, keyLog);
    x_->setLayout(QStringLiteral("us"));
    const std::vector<KeySym> keymap = probe_->keymap();

    programs_->sendKeys(keys);

    if (!keyLog.isEmpty()) {
        const QStringList expected = keyLog.split(QLatin1Char('|'));
        QCOMPARE(receivedKeys(static_cast<int>(expected.size())), expected);
    }
    // Keys without a character may still add control characters (Tab, Return, BackSpace):
    // compare the characters only where the row names them.
    if (!chars.isEmpty() || keyLog.isEmpty())
        QCOMPARE(received(chars.size()), chars);
    checkClean(keymap);
}

void TestSendKeys::locksDoNotChangeTheCharacters()
{
    x_->setLayout(QStringLiteral("us"));
    const std::vector<KeySym> keymap = probe_->keymap();
    programs_->sendKeys(QStringLiteral("{CAPSLOCK}aB1{CAPSLOCK}cD{NUMLOCK}e{NUMLOCK}"));
    QCOMPARE(received(6), QByteArray("aB1cDe"));
    const QStringList keys = receivedKeys(10);
    QCOMPARE(keys.filter(QStringLiteral("Caps_Lock")).size(), 2);
    QCOMPARE(keys.filter(QStringLiteral("Num_Lock")).size(), 2);
    checkClean(keymap);
}

void TestSendKeys::malformedStringTypesNothing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("unbalanced brace") << "abc{ENTER";
    QTest::newRow("unbalanced parenthesis") << "^(abc";
    QTest::newRow("unknown code") << "abc{NOSUCHKEY}";
    QTest::newRow("bad count") << "abc{LEFT x}";
}

void TestSendKeys::malformedStringTypesNothing()
{
    QFETCH(QString, keys);
    QVERIFY_THROWS_EXCEPTION(tw::KeySyntaxError, programs_->sendKeys(keys));
    QThread::msleep(100);
    QCOMPARE(tw::test::readFile(file_), QByteArray());
    QVERIFY(!probe_->anyKeyDown());
}

void TestSendKeys::noSpareKeycodeFailsBeforeTheFirstKey()
{
    x_->setLayout(QStringLiteral("us"));
    // Fill every free keycode, as another program might, so that α cannot be bound.
    const std::vector<KeyCode> empty = probe_->emptyKeycodes();
    QVERIFY(!empty.empty());
    for (const KeyCode code : empty) {
        KeySym sym = XK_F35;
        XChangeKeyboardMapping(probe_->display(), code, 1, &sym, 1);
    }
    XSync(probe_->display(), False);
    const std::vector<KeySym> keymap = probe_->keymap();

    try {
        programs_->sendKeys(QString::fromUtf8("^(ab)+cα"));
        QFAIL("no LaunchError");
    } catch (const tw::LaunchError& e) {
        QCOMPARE(e.kind(), tw::LaunchFailure::Other);
        QVERIFY2(QString::fromUtf8(e.what()).contains(QString::fromUtf8("'α'")), e.what());
    }
    QThread::msleep(100);
    QCOMPARE(tw::test::readFile(file_), QByteArray());
    checkClean(keymap);

    for (const KeyCode code : empty) {
        KeySym sym = NoSymbol;
        XChangeKeyboardMapping(probe_->display(), code, 1, &sym, 1);
    }
    XSync(probe_->display(), False);
}

void TestSendKeys::manyUnboundCharactersInOneString()
{
    // More characters missing from the layout than there are spare keycodes: the bindings
    // are reused, and every character still arrives.
    x_->setLayout(QStringLiteral("us"));
    const std::vector<KeySym> keymap = probe_->keymap();
    QString text;
    for (char16_t c = 0x0410; c < 0x0410 + 64; ++c) // Cyrillic А .. я
        text += QChar(c);
    QVERIFY(std::size_t(64) > probe_->emptyKeycodes().size());
    text += text.left(8);

    programs_->sendKeys(text);

    const QByteArray expected = text.toUtf8();
    QCOMPARE(QString::fromUtf8(received(expected.size())), text);
    checkClean(keymap);
}

void TestSendKeys::noDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    try {
        programs->sendKeys(QStringLiteral("abc"));
        QFAIL("no LaunchError");
    } catch (const tw::LaunchError& e) {
        QCOMPARE(e.kind(), tw::LaunchFailure::Other);
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("DISPLAY is not set")), e.what());
    }
    QVERIFY_THROWS_EXCEPTION(tw::LaunchError, programs->activate(recorder_, 0));
    QVERIFY(!programs->hasWindow(recorder_));
    // A malformed string is still a syntax error first.
    QVERIFY_THROWS_EXCEPTION(tw::KeySyntaxError, programs->sendKeys(QStringLiteral("{")));
    qputenv("DISPLAY", display);
}

void TestSendKeys::lostDisplay()
{
    // A second server of its own, which goes away under a Programs object that used it.
    const QByteArray display = qgetenv("DISPLAY");
    {
        std::unique_ptr<XServer> other;
        try {
            other = std::make_unique<XServer>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
        programs->sendKeys(QStringLiteral("x")); // nobody has the focus there: keys go nowhere
        other->stop();
        try {
            programs->sendKeys(QStringLiteral("abc"));
            QFAIL("no LaunchError");
        } catch (const tw::LaunchError& e) {
            QCOMPARE(e.kind(), tw::LaunchFailure::Other);
        }
        QVERIFY_THROWS_EXCEPTION(tw::LaunchError, programs->activate(recorder_, 0));
        QVERIFY(!programs->hasWindow(recorder_));
    }
    QCOMPARE(qgetenv("DISPLAY"), display);
}

QTEST_GUILESS_MAIN(TestSendKeys)
#include "tst_sendkeys.moc"
