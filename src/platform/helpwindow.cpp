#include "platform/helpwindow.h"

#include "platform/ui.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace tw {

HelpWindow::~HelpWindow() { delete browser_.data(); }

void HelpWindow::showContents(const QString& path, QWidget* owner) {
    // A missing document is not reported.
    if (!QFileInfo::exists(path))
        return;
    if (!browser_) {
        browser_ = new QTextBrowser;
        browser_->setObjectName(QStringLiteral("frmHelp"));
        browser_->setWindowTitle(QStringLiteral("Tickwell Help"));
        browser_->setOpenExternalLinks(false);
        browser_->resize(640, 560);
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), browser_);
        QObject::connect(close, &QShortcut::activated, browser_.data(), &QWidget::close);
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    // A window that is already open stays where the user put it. A new one is placed again
    // once shown, when its frame is known.
    if (!browser_->isVisible()) {
        QWidget* ownerWindow = owner ? owner->window() : nullptr;
        ui::centreOn(browser_, ownerWindow);
        browser_->show();
        ui::centreOn(browser_, ownerWindow);
    }
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
}

} // namespace tw
