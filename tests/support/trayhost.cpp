#include "trayhost.h"

#include "waituntil.h"

#include <QFile>

#include <X11/Xlib.h>

#include <stdexcept>

namespace tw::test {

namespace {
constexpr int kPanelWidth = 200;
constexpr int kPanelHeight = 32;
} // namespace

bool trayOwned() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    const bool owned = XGetSelectionOwner(display, selection) != None;
    XCloseDisplay(display);
    return owned;
}

QRect TrayHost::panelArea() {
    Display* display = XOpenDisplay(nullptr);
    const int width = display ? DisplayWidth(display, 0) : 0;
    if (display)
        XCloseDisplay(display);
    return {width - kPanelWidth, 0, kPanelWidth, kPanelHeight};
}

TrayHost::TrayHost() {
    if (!dir_.isValid())
        throw std::runtime_error("TrayHost: no temporary folder");
    const QString log = dir_.filePath(QStringLiteral("trayer.log"));
    trayer_.setProcessChannelMode(QProcess::MergedChannels);
    trayer_.setStandardOutputFile(log);
    trayer_.start(QStringLiteral("trayer"),
                  {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                   QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                   QString::number(kPanelWidth), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                   QStringLiteral("--height"), QString::number(kPanelHeight)});
    if (!trayer_.waitForStarted(10000))
        throw std::runtime_error("TrayHost: trayer did not start: " + trayer_.errorString().toStdString());
    if (!waitUntil([this] { return trayOwned() || trayer_.state() != QProcess::Running; }, 20000) || !trayOwned()) {
        trayer_.kill();
        trayer_.waitForFinished(5000);
        QFile file(log);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        throw std::runtime_error("TrayHost: trayer does not own the tray: " + text.toStdString());
    }
}

TrayHost::~TrayHost() {
    trayer_.terminate();
    if (!trayer_.waitForFinished(5000)) {
        trayer_.kill();
        trayer_.waitForFinished(5000);
    }
    waitUntil([] { return !trayOwned(); }, 5000);
}

} // namespace tw::test
