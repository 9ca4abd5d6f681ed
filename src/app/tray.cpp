#include "app/tray.h"

#include "platform/database.h"
#include "platform/errors.h"
#include "scheduler/engine.h"
#include "store/programstate.h"
#include "store/taskrecord.h"
#include "store/textforms.h"
#include "views/frmMain.h"
#include "views/settings.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>

// The icons are compiled into the core library; the tray's icon must be there also when the
// program's main() did not load them (a test).
static QIcon trayIconImage() {
    Q_INIT_RESOURCE(resources);
    return QIcon(QStringLiteral(":/icons/tickwell.png"));
}

namespace tw {

namespace {

constexpr const char* kShowCommand = "Show Tickwell";
constexpr const char* kHideCommand = "Hide Tickwell";
constexpr const char* kQuitCommand = "Quit";

} // namespace

TrayIcon::TrayIcon(ProgramState& state, SchedulerEngine& engine, frmMain& main)
    : state_(state),
      engine_(engine),
      main_(main),
      minimizeToTray_(settings::minimizeToTray(state.settingsPath())),
      menu_(std::make_unique<QMenu>()),
      icon_(new QSystemTrayIcon(trayIconImage(), this)) {
    menu_->setObjectName(QStringLiteral("mnuTray"));
    showCommand_ = menu_->addAction(QString::fromLatin1(kShowCommand), this, &TrayIcon::toggleMain);
    showCommand_->setObjectName(QStringLiteral("mnuTrayShow"));
    menu_->addSeparator();
    quitCommand_ = menu_->addAction(QString::fromLatin1(kQuitCommand), this, [this] { main_.closeProgram(); });
    quitCommand_->setObjectName(QStringLiteral("mnuTrayQuit"));
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        updateShowCommand();
        refreshToolTip();
    });

    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    main_.installEventFilter(this);
    updateShowCommand();

    // The tooltip follows the scan and, for changes made in the dialogs, a slower timer of
    // its own.
    engine_.addListener(this);
    connect(&refresh_, &QTimer::timeout, this, &TrayIcon::refreshToolTip);
    refresh_.start(kTrayRefreshMs);
    refreshToolTip();

    // Shown also while no tray is there: the icon appears as soon as the desktop offers one.
    icon_->show();
}

TrayIcon::~TrayIcon() {
    engine_.removeListener(this);
    main_.removeEventFilter(this);
}

void TrayIcon::busy(bool busy) {
    if (!busy)
        refreshToolTip();
}

void TrayIcon::taskAdvanced(AdvanceKind kind, const QString&, const QDate&, const QTime&) {
    if (kind == AdvanceKind::AdvanceAll)
        refreshToolTip();
}

bool TrayIcon::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString TrayIcon::toolTipText(const std::optional<UpcomingTask>& next) {
    if (!next)
        return QStringLiteral("Tickwell\nNo task is due");
    return QStringLiteral("Tickwell\nNext: %1 at %2, %3")
        .arg(next->name, textforms::shortDate(next->date), textforms::longTime(next->time));
}

void TrayIcon::refreshToolTip() {
    try {
        // A file replaced meanwhile (restored from a backup) is read in its new form.
        if (!db_ || db_->fileReplaced())
            db_ = Database::open(state_.databasePath());
        const std::unique_ptr<TableCursor> cursor = db_->openTable(QString::fromLatin1(kTasksTable));
        icon_->setToolTip(toolTipText(nextDueTask(*cursor, state_.clock().now())));
    } catch (const StoreError&) {
        // The next reading opens the file anew.
        db_.reset();
    }
}

bool TrayIcon::mainInSight() const { return main_.isVisible() && !main_.isMinimized(); }

void TrayIcon::showMain() {
    main_.setWindowState(main_.windowState() & ~Qt::WindowMinimized);
    main_.show();
    main_.raise();
    main_.activateWindow();
}

void TrayIcon::hideMain() {
    // A window withdrawn while minimised may stay unmapped when it is shown again: it leaves
    // its minimised state first, so that showing it is a plain show.
    main_.setWindowState(main_.windowState() & ~Qt::WindowMinimized);
    main_.hide();
    refreshToolTip();
}

void TrayIcon::toggleMain() {
    if (mainInSight() && trayAvailable())
        hideMain();
    else
        showMain();
}

void TrayIcon::updateShowCommand() {
    showCommand_->setText(QString::fromLatin1(mainInSight() ? kHideCommand : kShowCommand));
}

// A click (or double click) on the icon shows the main window; the menu is the icon's own.
void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        showMain();
}

// Minimising hides the main window to the tray, when there is one and the setting asks for
// it. The hide waits until the window system has finished the state change.
bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &main_) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (main_.isMinimized() && minimizeToTray_ && trayAvailable())
                QTimer::singleShot(0, this, [this] {
                    if (main_.isMinimized())
                        hideMain();
                });
            updateShowCommand();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            updateShowCommand();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tw
