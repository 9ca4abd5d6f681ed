#pragma once
// The help window: shows the help document shipped beside the executable.

#include "platform/help.h"

#include <QPointer>
#include <QTextBrowser>

namespace tw {

class HelpWindow : public Help {
public:
    ~HelpWindow() override;
    void showContents(const QString& path, QWidget* owner) override;
    // The document's view once the window has been shown, for tests (its window() is the
    // help window).
    QTextBrowser* window() const { return browser_; }

private:
    QPointer<QWidget> frame_;
    QPointer<QTextBrowser> browser_;
};

} // namespace tw
