#pragma once
// The help document: shown in a help window of our own.

#include <QString>

class QWidget;

namespace tw {

class Help {
public:
    virtual ~Help() = default;
    // Shows the document `path`, opening centred on `owner` (on the screen without one); a
    // missing document is not reported.
    virtual void showContents(const QString& path, QWidget* owner = nullptr) = 0;
};

} // namespace tw
