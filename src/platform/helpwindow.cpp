#include "platform/helpwindow.h"

#include "platform/accessible.h"
#include "platform/ui.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tw {

HelpWindow::~HelpWindow() { delete frame_.data(); }

void HelpWindow::showContents(const QString& path, QWidget* owner) {
    // A missing document is not reported.
    if (!QFileInfo::exists(path))
        return;
    if (!browser_) {
        // A window of its own around the document, so that a screen reader meets a window
        // named by its title and, inside it, the document's text.
        frame_ = new QWidget;
        frame_->setObjectName(QStringLiteral("frmHelp"));
        frame_->setWindowTitle(QStringLiteral("Tickwell Help"));
        accessible::setRole(frame_, QAccessible::Window);
        frame_->resize(640, 560);
        auto* layout = new QVBoxLayout(frame_);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = new QTextBrowser(frame_);
        browser_->setObjectName(QStringLiteral("txtHelp"));
        browser_->setAccessibleName(QStringLiteral("Help document"));
        browser_->setOpenExternalLinks(false);
        layout->addWidget(browser_);
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), frame_);
        QObject::connect(close, &QShortcut::activated, frame_.data(), &QWidget::close);
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    // A window that is already open stays where the user put it. A new one is placed again
    // once shown, when its frame is known.
    if (!frame_->isVisible()) {
        QWidget* ownerWindow = owner ? owner->window() : nullptr;
        ui::centreOn(frame_, ownerWindow);
        frame_->show();
        ui::centreOn(frame_, ownerWindow);
    }
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
}

} // namespace tw
