#pragma once
// The clock face of the time pickers: a digital readout in a bar across the top, a dial with
// minute dots, hour marks and numbers, two hands, and "am"/"pm" buttons. The user sets the
// minute with the left mouse button and the hour with the right one, by clicking or dragging
// on the dial.
//
// The face is drawn into a kept image (what is drawn stays until drawn over), at the screen's
// pixel ratio so that it stays sharp when the desktop scales windows.

#include <QPixmap>
#include <QString>
#include <QTime>
#include <QWidget>

class QPainter;

namespace tw {

// A font of the clock face: family, size in points, style and colour (a palette number).
struct ClockFont {
    QString Name;
    qint16 Size = 8;
    bool Bold = false;
    bool Italic = false;
    qint16 Color = 0;
};

// Layout and state of one clock face. Coordinates and sizes are pixels of the surface;
// colours are numbers of the 16-colour palette (0 black, 1 blue, 7 light grey, 15 white).
struct ClockState {
    qint16 Style = 0;  // 0: digital readout in a bar across the top (the only layout drawn)
    qint16 MinWidth = 150;
    qint16 MinHeight = 150;
    qint16 BarHeight = 20;
    qint16 BarWidth = 0;
    qint16 BarBevelStyle = 1;
    qint16 BarBevelWidth = 1;
    bool BarFrame = true;
    qint16 BarColor = 0;
    ClockFont ReadoutFont;
    qint16 FaceBevelStyle = 1;
    qint16 FaceBevelWidth = 2;
    qint16 FaceColor = 7;
    ClockFont NumberFont;
    qint16 CenterX = 0;
    qint16 CenterY = 0;
    qint16 Radius = 0;
    qint16 HandColor = 0;
    qint16 HandWidth = 2;
    qint16 ButtonWidth = 40;
    qint16 ButtonHeight = 20;
    qint16 ButtonBevelStyle = 1;
    qint16 ButtonBevelWidth = 1;
    ClockFont ButtonFont;
    qint16 MarkBevelStyle = 1;
    qint16 MarkBevelWidth = 2;
    qint16 MarkColor = 1;
    qint16 DotColor = 15;
    QString Time;  // "hh:nn am/pm" at the start; the forms below keep it readable as a time
    bool Dragging = false;
};

// The colour of a palette number (0-15).
QColor paletteColor(int number);

// Bevel styles of DrawBevelBox: 1 sunken (dark left and top edges), 2 raised, others none.
// Draws the box from (x1, y1) to (x2, y2) filled with `fill`, then `width` one-pixel bevel
// lines along each edge, from the box's edge outwards; `framed` adds a black frame just
// outside the bevel.
void DrawBevelBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& fill, int style, int width,
                  bool framed);
// Draws `text` in the painter's font and pen: top = y1 + v * ((y2 - y1) - text height); left
// at x1 ("left"), x2 - text width ("right") or centred between x1 and x2 ("center").
void DrawTextInBox(QPainter& painter, double x1, double y1, double x2, double y2, const QString& text,
                   const QString& align, double v);

// The keyboard moves the hands as the mouse does: Right and Left move the minute hand one
// minute on or back, Up and Down the hour hand one hour, A and P choose "am" or "pm". The
// face takes the focus, shows it with a frame in the highlight colour, and tells assistive technology its
// time as its value.
//
// The drawing surface with the clock face's operations. Mouse events map onto them: a
// press remembers the point and calls ClockMouseDown; moving with a button held while
// Dragging calls ClockMouseDrag; a release while Dragging calls ClockMouseDrag with the
// released button and ends the drag; the click that follows the release calls
// ClockMouseDown again with the point of the press.
class ClockFace : public QWidget {
    Q_OBJECT
public:
    explicit ClockFace(QWidget* parent = nullptr);

    ClockState& state() { return state_; }
    const ClockState& state() const { return state_; }
    // The kept image of the face, in device pixels at the surface's pixel ratio.
    const QPixmap& image() const { return image_; }
    // The text the readout bar shows for Time: "h:nn  am/pm".
    QString readoutText() const;

    // Sets the state to its initial values, with the time `now`.
    void ClockInit(const QTime& now);
    // Draws the whole clock.
    void ClockDrawFace();
    // Draws the hands and the readout for Time.
    void ClockDrawTime();
    // Draws the two buttons with AM (0) or PM (1) selected.
    void ClockDrawAmPm(int pm);
    // A button went down at (x, y): the buttons choose the half of the day; on the dial a
    // drag starts. Elsewhere nothing happens.
    void ClockMouseDown(int x, int y);
    // The pointer is at (x, y) with `buttons` held (1 left: minute, 2 right: hour).
    void ClockMouseDrag(int x, int y, int buttons);

    QSize sizeHint() const override;
    // The time as a listener hears it: "2:07 PM".
    QString spokenTime() const;

signals:
    // Time was changed by the user, to `time`.
    void timeChanged(const QString& time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void prepareImage();
    void drawReadout(QPainter& painter);
    void drawDialRing(QPainter& painter);
    void drawHands(QPainter& painter);
    void drawAmPm(QPainter& painter, int pm);
    void setTime(const QString& time);
    void chooseHalf(int pm);
    QTime currentTime() const;

    ClockState state_;
    QPixmap image_;
    QPoint pressPoint_;
};

} // namespace tw
