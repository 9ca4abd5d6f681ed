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
    // The window once it has been shown, for tests.
    QTextBrowser* window() const { return browser_; }

private:
    QPointer<QTextBrowser> browser_;
};

} // namespace tw
