#include "platform/helpwindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace tw {

HelpWindow::~HelpWindow() { delete browser_.data(); }

void HelpWindow::showContents(const QString& path) {
    // A missing document is not reported.
    if (!QFileInfo::exists(path))
        return;
    if (!browser_) {
        browser_ = new QTextBrowser;
        browser_->setObjectName(QStringLiteral("frmHelp"));
        browser_->setWindowTitle(QStringLiteral("Tickwell Help"));
        browser_->setOpenExternalLinks(false);
        browser_->resize(640, 560);
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
}

} // namespace tw
