// Typing as a real desktop is, under Xvfb with openbox and real programs: a keymap without a
// modifier map or key actions, a window that loses the focus in mid-string, keys the user holds,
// Caps Lock, another client holding the keyboard grab, and the screen saver held off while a
// macro waits.

// Qt before Xlib, whose macros (Bool, Status, None) clash with Qt's names.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/x11/keytyper.h"
#include "platform/x11/x11programs.h"
#include "x11testing.h"
#include "xserver.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>

#include <atomic>
#include <functional>
#include <csignal>
#include <thread>

using tw::test::XProbe;
using tw::test::XServer;

class TestTypingSafety : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keymapWithoutParts_data();
    void keymapWithoutParts();
    void noSpareKeycode_data();
    void noSpareKeycode();
    void keymapChangedWhileTyping_data();
    void keymapChangedWhileTyping();
    void focusLostStopsTyping();
    void heldShiftIsWaitedFor();
    void keyHeldTooLongFailsAndStaysHeld();
    void capsLockOnGivesExactText();
    void grabbedKeyboardGetsNothing();
    void grabReleasedInTimeTypes();
    void screenSaverHeldOffWhileTyping();

private:
    struct Started {
        tw::TaskId task = 0;
        QString file;
    };
    Started startRecorder(const QString& name, const QString& options = QString())
    {
        Started s;
        s.file = dir_.filePath(name);
        s.task = programs_->start(tw::test::toolPath(QStringLiteral("keyrecorder")) + QLatin1Char(' ')
                                      + tw::test::quotedArg(s.file) + QStringLiteral(" --title ")
                                      + name + QLatin1Char(' ') + options,
                                  tw::WindowNormal);
        started_.push_back(s.task);
        return s;
    }
    // Starts a program whose standard output goes to a file of its own, and activates it.
    Started startEntry(const QString& name, const QString& command)
    {
        Started s;
        s.file = dir_.filePath(name);
        s.task = programs_->start(QStringLiteral("sh -c \"exec env LC_ALL=C.UTF-8 %1 > '%2'\"")
                                      .arg(command, s.file),
                                  tw::WindowNormal);
        started_.push_back(s.task);
        return s;
    }
    // Types `keys` while a client of the test's own holds the keyboard grab, which ends once
    // `whileGrabbed` has run on a thread of its own. Returns the typing's error, empty for none.
    QString typeThroughGrab(const QString& keys, const std::function<void()>& whileGrabbed)
    {
        const auto holder = tw::x11::XConnection::open();
        if (XGrabKeyboard(holder->display(), holder->root(), False, GrabModeAsync, GrabModeAsync,
                          CurrentTime)
            != GrabSuccess)
            return QStringLiteral("the test's client could not grab the keyboard");
        XSync(holder->display(), False);
        std::thread release([&] {
            whileGrabbed();
            XUngrabKeyboard(holder->display(), CurrentTime);
            XSync(holder->display(), False);
        });
        const QString error = sendKeysError(keys);
        release.join();
        return error;
    }
    // The error of typing `keys`, empty for none.
    QString sendKeysError(const QString& keys)
    {
        try {
            programs_->sendKeys(keys);
        } catch (const tw::LaunchError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    KeyCode keycodeOf(KeySym sym) const { return XKeysymToKeycode(probe_->display(), sym); }
    void fakeKey(KeySym sym, bool down) const
    {
        XTestFakeKeyEvent(probe_->display(), keycodeOf(sym), down ? True : False, CurrentTime);
        XSync(probe_->display(), False);
    }
    unsigned lockedMods() const
    {
        XkbStateRec state{};
        XkbGetState(probe_->display(), XkbUseCoreKbd, &state);
        return state.locked_mods;
    }
    std::unique_ptr<XServer> x_;
    std::unique_ptr<XProbe> probe_;
    std::unique_ptr<tw::Programs> programs_;
    QTemporaryDir dir_;
    std::vector<tw::TaskId> started_;
};

namespace {
// openbox reads the keymap again after every change and lags behind, handing out the focus
// late: a test that changes the keymap runs without it, and starts it again with the us layout.
struct WithoutWindowManager {
    explicit WithoutWindowManager(XServer& server) : x(server) { x.stopWindowManager(); }
    ~WithoutWindowManager()
    {
        x.setLayout(QStringLiteral("us"));
        x.startWindowManager();
    }
    WithoutWindowManager(const WithoutWindowManager&) = delete;
    WithoutWindowManager& operator=(const WithoutWindowManager&) = delete;
    XServer& x;
};
} // namespace

void TestTypingSafety::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString error = tw::test::startXServer(x_, probe_, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    programs_ = tw::makeX11Programs();
}

void TestTypingSafety::cleanupTestCase()
{
    programs_.reset();
    probe_.reset();
    x_.reset();
}

void TestTypingSafety::init()
{
    x_->setLayout(QStringLiteral("us"));
}

void TestTypingSafety::cleanup()
{
    for (const tw::TaskId task : started_)
        ::kill(static_cast<pid_t>(task), SIGTERM);
    // The next test starts once the window manager has seen these windows go.
    for (const tw::TaskId task : started_)
        tw::test::waitUntil([&] { return !programs_->hasWindow(task); });
    QThread::msleep(200);
    started_.clear();
    XUngrabKeyboard(probe_->display(), CurrentTime);
    XkbLockModifiers(probe_->display(), XkbUseCoreKbd, 0xff, 0);
    XSync(probe_->display(), False);
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
}

void TestTypingSafety::keymapWithoutParts_data()
{
    // The lines of the keymap containing `part` are left out, or replaced by `replacement`.
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("no modifier map") << "modifier_map" << QString();
    // Every interpretation gives its keys no action: Shift, Lock and the others set nothing.
    QTest::newRow("no key actions") << "action= " << "action= NoAction();";
}

void TestTypingSafety::keymapWithoutParts()
{
    // The running keymap, compiled again with xkbcomp without its modifier_map lines and loaded.
    QFETCH(QString, part);
    QFETCH(QString, replacement);
    // openbox takes many seconds over a keymap without modifiers: this test runs without it.
    const WithoutWindowManager noWindowManager{*x_};
    const QString dump = dir_.filePath(QStringLiteral("keymap.xkb"));
    QCOMPARE(QProcess::execute(QStringLiteral("xkbcomp"),
                               {QStringLiteral("-xkb"), x_->display(), dump}),
             0);
    QStringList lines = QString::fromUtf8(tw::test::readFile(dump)).split(QLatin1Char('\n'));
    qsizetype changed = 0;
    if (replacement.isEmpty()) {
        changed = lines.removeIf([&](const QString& l) { return l.contains(part); });
    } else {
        for (QString& l : lines) {
            if (l.contains(part)) {
                l = replacement;
                ++changed;
            }
        }
    }
    QVERIFY(changed > 0);
    QFile out(dump);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    out.close();
    QCOMPARE(QProcess::execute(QStringLiteral("xkbcomp"),
                               {QStringLiteral("-w"), QStringLiteral("0"), dump, x_->display()}),
             0);

    // The server hands out that part of the keymap as missing.
    XkbDescPtr xkb = XkbGetMap(probe_->display(), XkbKeyActionsMask | XkbModifierMapMask, XkbUseCoreKbd);
    QVERIFY(xkb != nullptr && xkb->map != nullptr && xkb->server != nullptr);
    bool missing = true;
    if (replacement.isEmpty()) {
        missing = xkb->map->modmap == nullptr;
    } else {
        for (int key = xkb->min_key_code; key <= xkb->max_key_code; ++key) {
            const XkbAction* acts = xkb->server->key_acts != nullptr && xkb->server->key_acts[key] != 0
                                        ? XkbKeyActionsPtr(xkb, key)
                                        : nullptr;
            for (int i = 0; acts != nullptr && i < XkbKeyNumActions(xkb, key); ++i)
                missing = missing && acts[i].type == XkbSA_NoAction;
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    QVERIFY(missing);

    const Started recorder = startRecorder(QStringLiteral("parts"));
    const std::vector<KeySym> keymap = probe_->keymap();
    try {
        programs_->activate(recorder.task, 5000);
        programs_->sendKeys(tw::test::keySyntaxFor(tw::test::layoutCorpus()));
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    const QByteArray expected = tw::test::layoutCorpus().toUtf8();
    QCOMPARE(QString::fromUtf8(tw::test::waitForBytes(recorder.file, expected.size())),
             tw::test::layoutCorpus());
    QVERIFY2(probe_->keymap() == keymap, "the keymap was not restored");
}

void TestTypingSafety::noSpareKeycode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QString ascii;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        ascii += QChar(c);
    QTest::newRow("on the layout") << ascii << false;
    QTest::newRow("off the layout") << tw::test::layoutCorpus() << true;
}

void TestTypingSafety::noSpareKeycode()
{
    // Every keycode of the server's range carries a symbol: characters the layout lacks have
    // nowhere to go, and the macro must say so before its first key rather than type part of it.
    QFETCH(QString, text);
    QFETCH(bool, fails);
    // A keymap put back late by earlier typing would free keycodes again: let it run first.
    QTest::qWait(2 * tw::x11::KeyTyper::bindingGrace.count());
    const WithoutWindowManager noWindowManager{*x_};
    const Started recorder = startRecorder(QStringLiteral("nospare"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    Display* dpy = probe_->display();
    const std::vector<KeyCode> empty = probe_->emptyKeycodes();
    QVERIFY(!empty.empty());
    // One request per run of adjacent keycodes, each key given F35 on both levels.
    const auto setRuns = [&](KeySym sym) {
        std::size_t i = 0;
        while (i < empty.size()) {
            std::size_t run = 1;
            while (i + run < empty.size() && empty[i + run] == empty[i] + run)
                ++run;
            const std::vector<KeySym> syms(run * 2, sym);
            XChangeKeyboardMapping(dpy, empty[i], 2, const_cast<KeySym*>(syms.data()),
                                   static_cast<int>(run));
            i += run;
        }
        XSync(dpy, False);
    };
    setRuns(XK_F35);
    const auto unfill = qScopeGuard([&] { setRuns(NoSymbol); });
    QVERIFY2(probe_->emptyKeycodes().empty(), "a keycode is still free");
    const std::vector<KeySym> keymap = probe_->keymap();

    const QString error = sendKeysError(tw::test::keySyntaxFor(text));
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
    QVERIFY2(probe_->keymap() == keymap, "the keymap was changed");
    if (fails) {
        QVERIFY2(error.contains(QLatin1String("is not on the keyboard layout and no spare keycode "
                                              "is free to type it")),
                 qPrintable(error));
        // Nothing of the macro was typed.
        QThread::msleep(300);
        QCOMPARE(tw::test::readFile(recorder.file), QByteArray());
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(QString::fromUtf8(tw::test::waitForBytes(recorder.file, text.toUtf8().size())), text);
    }
}

void TestTypingSafety::keymapChangedWhileTyping_data()
{
    QTest::addColumn<bool>("newLayout");
    // setxkbmap loads the German layout, on which y and z lie on each other's keys.
    QTest::newRow("another layout loaded") << true;
    // Another client gives the keycodes of y and z each other's symbols.
    QTest::newRow("keycodes rebound") << false;
}

void TestTypingSafety::keymapChangedWhileTyping()
{
    // A long run of a key that both keymaps share, during which another client changes the
    // keymap, then characters whose keys the change moved: they must come out as written.
    QFETCH(bool, newLayout);
    constexpr int before = 8000;
    constexpr int after = 400;
    QString text(before, QLatin1Char('a'));
    for (int i = 0; i < after; ++i)
        text += QStringLiteral("yz");
    const WithoutWindowManager noWindowManager{*x_};
    const Started recorder = startRecorder(QStringLiteral("remapped"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    const KeyCode y = keycodeOf(XK_y);
    const KeyCode z = keycodeOf(XK_z);
    QVERIFY(y != 0 && z != 0 && y != z);
    std::atomic<bool> changed{false};
    std::atomic<qsizetype> typedAtChange{0};
    QString changeError;
    std::thread changer([&] {
        // The keymap changes once typing has begun.
        if (!tw::test::waitUntil([&] { return !tw::test::readFile(recorder.file).isEmpty(); }, 20000))
            return;
        try {
            if (newLayout) {
                x_->setLayout(QStringLiteral("de"));
            } else {
                const auto conn = tw::x11::XConnection::open();
                KeySym ySyms[2] = {XK_z, XK_Z};
                KeySym zSyms[2] = {XK_y, XK_Y};
                // Both keys change in one go, as a client that swaps two keys means it.
                XGrabServer(conn->display());
                XChangeKeyboardMapping(conn->display(), y, 2, ySyms, 1);
                XChangeKeyboardMapping(conn->display(), z, 2, zSyms, 1);
                XUngrabServer(conn->display());
                XSync(conn->display(), False);
            }
        } catch (const std::exception& e) {
            changeError = QString::fromUtf8(e.what());
            return;
        }
        typedAtChange = tw::test::readFile(recorder.file).size();
        changed = true;
    });
    const QString error = sendKeysError(text);
    changer.join();
    QVERIFY2(changed, qPrintable(QStringLiteral("the keymap was not changed: ") + changeError));
    QVERIFY2(typedAtChange < before,
             qPrintable(QStringLiteral("the keymap changed only after %1 characters").arg(typedAtChange)));
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray got = tw::test::waitForBytes(recorder.file, text.size(), 30000);
    QCOMPARE(got.size(), text.size());
    QCOMPARE(QString::fromUtf8(got), text);
}

void TestTypingSafety::focusLostStopsTyping()
{
    // Another window activated while a long string is typed gets nothing, and no key stays down.
    const Started target = startRecorder(QStringLiteral("target"));
    const Started other = startRecorder(QStringLiteral("other"));
    QVERIFY(tw::test::waitUntil([&] { return programs_->hasWindow(other.task); }, 10000));
    try {
        programs_->activate(target.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    constexpr int repeats = 3000;
    QString text;
    for (int i = 0; i < repeats; ++i)
        text += QStringLiteral("+(typed)abcdefghij");
    std::atomic<bool> switched{false};
    std::thread thief([&] {
        const std::unique_ptr<tw::Programs> elsewhere = tw::makeX11Programs();
        // The focus moves once typing has begun, however long its preparation takes.
        if (tw::test::waitUntil([&] { return !tw::test::readFile(target.file).isEmpty(); }, 20000)) {
            elsewhere->activate(other.task, 5000);
            switched = true;
        }
    });
    const QString error = sendKeysError(text);
    thief.join();
    QVERIFY(switched);
    QVERIFY2(error.contains(QLatin1String("lost the keyboard focus")),
             qPrintable(error + QStringLiteral(" / typed %1 bytes").arg(tw::test::readFile(target.file).size())));
    QVERIFY2(!probe_->anyKeyDown(), "a key is still down");
    QThread::msleep(300);
    QCOMPARE(tw::test::readFile(other.file), QByteArray());
    // What the target got is the start of the text, nothing changed.
    const QByteArray got = tw::test::readFile(target.file);
    QVERIFY(!got.isEmpty());
    QString full;
    for (int i = 0; i < repeats; ++i)
        full += QStringLiteral("TYPEDabcdefghij");
    QVERIFY2(full.startsWith(QString::fromUtf8(got)), got.constData());
    QVERIFY(got.size() < full.size());
}

void TestTypingSafety::heldShiftIsWaitedFor()
{
    // The user holds Shift when the string begins and lets go a second later: typing waits,
    // and the text comes out unchanged.
    const Started recorder = startRecorder(QStringLiteral("shift"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    fakeKey(XK_Shift_L, true);
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto conn = tw::x11::XConnection::open();
        XTestFakeKeyEvent(conn->display(), XKeysymToKeycode(conn->display(), XK_Shift_L), False,
                          CurrentTime);
        XSync(conn->display(), False);
    });
    try {
        programs_->sendKeys(QStringLiteral("abc+d1"));
    } catch (const tw::LaunchError& e) {
        user.join();
        QFAIL(e.what());
    }
    user.join();
    QCOMPARE(tw::test::waitForBytes(recorder.file, 5), QByteArray("abcD1"));
}

void TestTypingSafety::keyHeldTooLongFailsAndStaysHeld()
{
    const Started recorder = startRecorder(QStringLiteral("held"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    fakeKey(XK_Control_L, true);
    QString error;
    try {
        programs_->sendKeys(QStringLiteral("abc"));
    } catch (const tw::LaunchError& e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(QLatin1String("Control_L is held down")), qPrintable(error));
    // The user's key is the user's: still down.
    char keys[32] = {};
    XQueryKeymap(probe_->display(), keys);
    const KeyCode control = keycodeOf(XK_Control_L);
    QVERIFY(keys[control / 8] & (1 << (control % 8)));
    fakeKey(XK_Control_L, false);
    QThread::msleep(100);
    QCOMPARE(tw::test::readFile(recorder.file), QByteArray());
}

void TestTypingSafety::capsLockOnGivesExactText()
{
    const Started recorder = startRecorder(QStringLiteral("caps"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    XkbLockModifiers(probe_->display(), XkbUseCoreKbd, LockMask, LockMask);
    XSync(probe_->display(), False);
    const QString text = QString::fromUtf8("aB1éäö€Ω");
    try {
        programs_->sendKeys(text);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    QCOMPARE(QString::fromUtf8(tw::test::waitForBytes(recorder.file, text.toUtf8().size())), text);
    QCOMPARE(lockedMods() & LockMask, unsigned(LockMask));
}

void TestTypingSafety::grabbedKeyboardGetsNothing()
{
    // A client of the test's own holds the keyboard, as a screen locker does.
    const Started recorder = startRecorder(QStringLiteral("grabbed"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    QCOMPARE(XGrabKeyboard(probe_->display(), DefaultRootWindow(probe_->display()), False,
                           GrabModeAsync, GrabModeAsync, CurrentTime),
             GrabSuccess);
    XSync(probe_->display(), False);
    qputenv("TICKWELL_WINDOW_TIMEOUT_MS", "1500");
    const std::unique_ptr<tw::Programs> programs = tw::makeX11Programs();
    qunsetenv("TICKWELL_WINDOW_TIMEOUT_MS");
    QString error;
    try {
        programs->sendKeys(QStringLiteral("secret~"));
    } catch (const tw::LaunchError& e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(error.contains(QLatin1String("Another program holds the keyboard")), qPrintable(error));
    XSync(probe_->display(), False);
    int keyEvents = 0;
    while (XPending(probe_->display()) > 0) {
        XEvent event;
        XNextEvent(probe_->display(), &event);
        if (event.type == KeyPress)
            ++keyEvents;
    }
    QCOMPARE(keyEvents, 0);
    XUngrabKeyboard(probe_->display(), CurrentTime);
    XSync(probe_->display(), False);
    QThread::msleep(100);
    QCOMPARE(tw::test::readFile(recorder.file), QByteArray());
}

void TestTypingSafety::grabReleasedInTimeTypes()
{
    const Started recorder = startRecorder(QStringLiteral("released"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    const QString error = typeThroughGrab(QStringLiteral("after"), [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(tw::test::waitForBytes(recorder.file, 5), QByteArray("after"));
}

void TestTypingSafety::screenSaverHeldOffWhileTyping()
{
    // The saver would start after a second without input; the macro waits longer than that for
    // another client's keyboard grab to end, and the saver stays off until it has typed.
    const Started recorder = startRecorder(QStringLiteral("saver"));
    try {
        programs_->activate(recorder.task, 5000);
    } catch (const tw::LaunchError& e) {
        QFAIL(e.what());
    }
    Display* dpy = probe_->display();
    const auto saverOn = [](Display* d) {
        XScreenSaverInfo info{};
        return XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info) != 0 && info.state == ScreenSaverOn;
    };
    const auto restore = qScopeGuard([dpy] {
        XSetScreenSaver(dpy, 0, 0, DefaultBlanking, DefaultExposures);
        XForceScreenSaver(dpy, ScreenSaverReset);
        XSync(dpy, False);
    });
    XSetScreenSaver(dpy, 1, 0, DefaultBlanking, DefaultExposures);
    XForceScreenSaver(dpy, ScreenSaverReset);
    XSync(dpy, False);
    std::atomic<bool> seenOn{false};
    const QString error = typeThroughGrab(QStringLiteral("awake"), [&] {
        const auto watcher = tw::x11::XConnection::open();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < until) {
            if (saverOn(watcher->display()))
                seenOn = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!seenOn, "the screen saver started while the macro waited");
    QCOMPARE(tw::test::waitForBytes(recorder.file, 5), QByteArray("awake"));
    // Held off no longer: with no input, the saver starts again.
    QVERIFY2(tw::test::waitUntil([&] { return saverOn(dpy); }, 5000), "the screen saver stayed held off");
}

QTEST_GUILESS_MAIN(TestTypingSafety)
#include "tst_typingsafety.moc"
