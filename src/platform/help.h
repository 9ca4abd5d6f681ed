#pragma once
// The help document: shown in a help window of our own.

#include <QString>

namespace tw {

class Help {
public:
    virtual ~Help() = default;
    // Shows the document `path`; a missing document is not reported.
    virtual void showContents(const QString& path) = 0;
};

} // namespace tw
