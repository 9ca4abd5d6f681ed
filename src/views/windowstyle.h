#pragma once
// The look of every window: the style the program runs with (Fusion unless -style says
// otherwise), with one change. That style marks a button with keyboard focus by the same
// highlighted outline as the default button, so a user cannot tell which button Enter presses
// from which one has the focus. Here the focused button keeps its plain frame and carries a
// dotted focus rectangle inside it instead; the default button keeps its outline.

#include <QProxyStyle>

namespace tw {

class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps the style named `key` (a QStyleFactory key such as "fusion").
    explicit WindowStyle(const QString& key);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Makes the application's current style a WindowStyle around it (once; a second call changes
// nothing). Call after the QApplication exists, before the first window is shown.
void installWindowStyle();

} // namespace tw
