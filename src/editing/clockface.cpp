#include "editing/clockface.h"

#include "store/textforms.h"

#include "platform/accessible.h"

#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>
#include <array>
#include <cmath>

namespace tw {

namespace {

// The angle conversions of the clock use pi to four places.
constexpr double kPi = 3.1415;

double radians(double degrees) { return degrees * kPi / 180.0; }

// Nearest integer, halves to the even neighbour.
int roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = fraction < 0.5 ? floor : floor + 1.0;
    if (fraction == 0.5)
        result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int>(result);
}

qint16 rounded(double value) { return static_cast<qint16>(roundHalfEven(value)); }

const QColor kBevelDark(92, 92, 92);

// The face's fonts name "MS Sans Serif"; the desktop's general font stands in for it.
void ensureFontSubstitute() {
    const QString family = QStringLiteral("MS Sans Serif");
    if (QFont::substitutes(family).isEmpty())
        QFont::insertSubstitution(family, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

// The face as assistive technology sees it: a clock whose value is the time it shows.
class ClockFaceAccessible : public QAccessibleWidget {
public:
    explicit ClockFaceAccessible(ClockFace* face) : QAccessibleWidget(face, QAccessible::Clock) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const ClockFace*>(widget())->spokenTime();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* clockFaceFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tw::ClockFace"))
        if (auto* face = qobject_cast<ClockFace*>(object))
            return new ClockFaceAccessible(face);
    return nullptr;
}

QFont fontOf(const ClockFont& font) {
    QFont result(font.Name);
    result.setPointSize(font.Size);
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    return result;
}

void useFont(QPainter& painter, const ClockFont& font) {
    painter.setFont(fontOf(font));
    painter.setPen(paletteColor(font.Color));
}

} // namespace

QColor paletteColor(int number) {
    static const std::array<QRgb, 16> colors = {
        qRgb(0, 0, 0),     qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),   qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255), qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),   qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255)};
    return QColor(colors.at(static_cast<std::size_t>(number & 15)));
}

void DrawBevelBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& fill, int style, int width,
                  bool framed) {
    const auto box = [&](int left, int top, int right, int bottom, const QColor& color) {
        painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), color);
    };
    if (framed)
        box(x1 - width, y1 - width, x2 + width, y2 + width, Qt::black);
    box(x1, y1, x2, y2, fill);
    if (style != 1 && style != 2)
        return;
    const QColor topLeft = style == 1 ? kBevelDark : QColor(Qt::white);
    const QColor bottomRight = style == 1 ? QColor(Qt::white) : kBevelDark;
    for (int i = 0; i < width; ++i) {
        box(x1 - i, y1 - i, x1 - i, y2 + i, topLeft);
        box(x1 - i, y1 - i, x2 + i, y1 - i, topLeft);
        box(x2 + i, y1 - i, x2 + i, y2 + i, bottomRight);
        box(x1 - i, y2 + i, x2 + i, y2 + i, bottomRight);
    }
}

void DrawTextInBox(QPainter& painter, double x1, double y1, double x2, double y2, const QString& text,
                   const QString& align, double v) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double top = y1 + v * ((y2 - y1) - metrics.height());
    const double width = metrics.horizontalAdvance(text);
    double left = x1;
    const QString how = align.toLower();
    if (how == QLatin1String("right"))
        left = x2 - width;
    else if (how == QLatin1String("center"))
        left = x1 + ((x2 - x1) / 2) - width / 2;
    painter.drawText(QPointF(left, top + metrics.ascent()), text);
}

ClockFace::ClockFace(QWidget* parent) : QWidget(parent) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(clockFaceFactory);
        return true;
    }();
    (void)accessibleInstalled;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral(
        "Right and Left arrows: change minute. Up and Down arrows: change hour. A or P: am or pm."));
    ensureFontSubstitute();
}

QString ClockFace::spokenTime() const {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(currentTime(), QStringLiteral("h:mm AP"));
}

QSize ClockFace::sizeHint() const { return QSize(180, 200); }

void ClockFace::ClockInit(const QTime& now) {
    state_ = ClockState();
    state_.BarWidth = static_cast<qint16>(width());
    const QString sansSerif = QStringLiteral("MS Sans Serif");
    state_.ReadoutFont = ClockFont{sansSerif, 12, true, true, 15};
    state_.NumberFont = ClockFont{sansSerif, 8, false, false, 0};
    state_.ButtonFont = ClockFont{sansSerif, 8, true, false, 15};
    state_.Time = textforms::timeHhNnLowerAmPm(now);
}

QTime ClockFace::currentTime() const {
    return textforms::parseClockTime(state_.Time).value_or(QTime(0, 0));
}

QString ClockFace::readoutText() const { return textforms::timeReadout(currentTime()); }

void ClockFace::prepareImage() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (image_.size() == pixels && image_.devicePixelRatio() == ratio)
        return;
    image_ = QPixmap(pixels);
    image_.setDevicePixelRatio(ratio);
    image_.fill(palette().color(QPalette::Window));
}

void ClockFace::ClockDrawFace() {
    prepareImage();
    QPainter painter(&image_);
    const int w = width();
    const int h = height();
    ClockState& s = state_;

    // Readout bar.
    DrawBevelBox(painter, 0, 0, w - 1, s.BarHeight - 1, paletteColor(s.BarColor), s.BarBevelStyle, s.BarBevelWidth,
                 s.BarFrame);
    drawReadout(painter);

    // Dial geometry.
    const double dialHalf = (h - s.BarHeight) / 2.0;
    s.CenterX = rounded(w / 2.0);
    s.CenterY = rounded(dialHalf + s.BarHeight);
    const double r = s.CenterX <= dialHalf ? s.CenterX : s.CenterY - s.BarHeight;
    s.Radius = rounded(r - 0.28 * r);

    // Face panel, buttons, dots, marks and numbers.
    DrawBevelBox(painter, 0, s.BarHeight, w, h, paletteColor(s.FaceColor), s.FaceBevelStyle, s.FaceBevelWidth, false);
    drawAmPm(painter, textforms::halfOfDayLetter(currentTime()) == QLatin1String("a") ? 0 : 1);
    drawDialRing(painter);
    useFont(painter, s.NumberFont);
    for (int angle = -330; angle <= 0; angle += 30) {
        const int number = angle == -330 ? 2 : angle == -300 ? 1 : 3 - angle / 30;
        const double x = s.CenterX + std::cos(radians(angle)) * (s.Radius + 12);
        const double y = s.CenterY - std::sin(radians(angle)) * (s.Radius + 12);
        DrawTextInBox(painter, x, y, x, y, QString::number(number), QStringLiteral("center"), 0.5);
    }

    drawHands(painter);
    painter.end();
    update();
}

void ClockFace::drawReadout(QPainter& painter) {
    // The whole inside of the bar is cleared and the text kept in it: a large readout font
    // would otherwise leave the tails of old letters below the text box.
    const QRect inside(QPoint(1, 1), QPoint(width() - 2, state_.BarHeight - 2));
    painter.save();
    painter.fillRect(inside, paletteColor(state_.BarColor));
    painter.setClipRect(inside);
    painter.setRenderHint(QPainter::TextAntialiasing);
    useFont(painter, state_.ReadoutFont);
    DrawTextInBox(painter, 3, 3, width() - 3, state_.BarHeight - 3, readoutText(), QStringLiteral("center"), 0.5);
    painter.restore();
}

void ClockFace::drawDialRing(QPainter& painter) {
    const ClockState& s = state_;
    const QColor dot = paletteColor(s.DotColor);
    for (int angle = 0; angle < 360; angle += 6) {
        const int x = roundHalfEven(s.CenterX + std::cos(radians(angle)) * s.Radius);
        const int y = roundHalfEven(s.CenterY + std::sin(radians(angle)) * s.Radius);
        painter.fillRect(QRect(x, y, 1, 1), dot);
    }
    for (int angle = -330; angle <= 0; angle += 30) {
        const int x = roundHalfEven(s.CenterX + std::cos(radians(angle)) * s.Radius);
        const int y = roundHalfEven(s.CenterY - std::sin(radians(angle)) * s.Radius);
        DrawBevelBox(painter, x - 3, y - 3, x + 3, y + 3, paletteColor(s.MarkColor), s.MarkBevelStyle,
                     s.MarkBevelWidth, false);
    }
}

void ClockFace::drawHands(QPainter& painter) {
    const ClockState& s = state_;
    const QPointF centre(s.CenterX, s.CenterY);
    // Clear the dial up to just beyond the minute hand's reach, so that no tip of an old
    // hand stays behind, then put back the dots and marks under it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(paletteColor(s.FaceColor));
    painter.drawEllipse(centre, s.Radius + 2, s.Radius + 2);
    painter.setBrush(Qt::NoBrush);
    drawDialRing(painter);

    const QTime time = currentTime();
    const int minute = time.minute();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const double minuteAngle = minute <= 15 ? (15 - minute) * 6 : (75 - minute) * 6;
    const double hourValue = hour + minute / 60.0;
    const double hourAngle = hour <= 3 ? (3 - hourValue) * 30 : (15 - hourValue) * 30;
    const auto handEnd = [&](double angle, int length) {
        return QPointF(s.CenterX + std::cos(radians(angle)) * length, s.CenterY - std::sin(radians(angle)) * length);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(paletteColor(s.HandColor), s.HandWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(centre, handEnd(minuteAngle, s.Radius));
    painter.drawLine(centre, handEnd(hourAngle, s.Radius - 21));
    painter.restore();

    DrawBevelBox(painter, s.CenterX - 3, s.CenterY - 3, s.CenterX + 3, s.CenterY + 3, paletteColor(s.MarkColor), 1, 4,
                 false);
    drawReadout(painter);
}

void ClockFace::drawAmPm(QPainter& painter, int pm) {
    const ClockState& s = state_;
    const int w = width();
    const std::array<QRect, 2> boxes = {
        QRect(QPoint(4, s.BarHeight + 4), QPoint(s.ButtonWidth, s.BarHeight + s.ButtonHeight)),
        QRect(QPoint(w - s.ButtonWidth - 4, s.BarHeight + 4), QPoint(w - 4, s.BarHeight + s.ButtonHeight))};
    const std::array<QString, 2> labels = {QStringLiteral("am"), QStringLiteral("pm")};
    for (int i = 0; i < 2; ++i) {
        const QRect& box = boxes.at(static_cast<std::size_t>(i));
        const bool selected = i == pm;
        // Clear the frame a selected button may have left.
        const int margin = s.ButtonBevelWidth + 1;
        painter.fillRect(box.adjusted(-margin, -margin, margin, margin), paletteColor(s.FaceColor));
        DrawBevelBox(painter, box.left(), box.top(), box.right(), box.bottom(),
                     paletteColor(selected ? s.MarkColor : s.FaceColor), s.ButtonBevelStyle, s.ButtonBevelWidth,
                     selected);
        useFont(painter, s.ButtonFont);
        DrawTextInBox(painter, box.left(), box.top(), box.right(), box.bottom(), labels.at(static_cast<std::size_t>(i)),
                      QStringLiteral("center"), 0.5);
    }
}

void ClockFace::ClockDrawTime() {
    prepareImage();
    QPainter painter(&image_);
    drawHands(painter);
    painter.end();
    update();
}

void ClockFace::ClockDrawAmPm(int pm) {
    prepareImage();
    QPainter painter(&image_);
    drawAmPm(painter, pm);
    painter.end();
    update();
}

void ClockFace::setTime(const QString& time) {
    state_.Time = time;
    emit timeChanged(time);
    ClockDrawTime();
    accessible::valueChanged(this);
}

void ClockFace::chooseHalf(int pm) {
    state_.Dragging = false;
    ClockDrawAmPm(pm);
    setTime(textforms::clockTimeWithHalf(currentTime(), pm == 1));
}

void ClockFace::ClockMouseDown(int x, int y) {
    ClockState& s = state_;
    const int w = width();
    const int h = height();
    // Only the dial area counts: one pixel inside the face's bevel, below the bar.
    if (y < s.BarHeight + 3 || y > h - 3 || x < 3 || x > w - 3)
        return;
    if (y <= s.BarHeight + s.ButtonHeight) {
        int pm = -1;
        if (x >= 4 && x <= s.ButtonWidth + 2)
            pm = 0;
        else if (x >= w - s.ButtonWidth - 4 && x <= w - 6)
            pm = 1;
        if (pm >= 0) {
            chooseHalf(pm);
            return;
        }
    }
    s.Dragging = true;
}

void ClockFace::ClockMouseDrag(int x, int y, int buttons) {
    if (buttons != 1 && buttons != 2)
        return;
    const int dx = x - state_.CenterX;
    const int dy = y - state_.CenterY;
    const double t = dx == 0 ? 90.0 : std::atan(std::fabs(static_cast<double>(dy) / dx)) * 180.0 / kPi;
    double pointer = 0;
    if (dx > 0 && dy < 0)
        pointer = t;
    else if (dx < 0 && dy <= 0)
        pointer = 180 - t;
    else if (dx < 0 && dy > 0)
        pointer = 180 + t;
    else if (dx > 0 && dy > 0)
        pointer = 360 - t;
    else if (dx == 0 && dy > 0)
        pointer = 270;
    else if (dx == 0 && dy < 0)
        pointer = 90;
    const int angle = roundHalfEven(pointer);
    const int fromTwelve = angle >= 0 && angle <= 90 ? 90 - angle : 450 - angle;

    const QTime time = currentTime();
    if (buttons == 1) {
        int minute = roundHalfEven(fromTwelve / 6.0);
        if (minute == 60)
            minute = 0;
        setTime(textforms::clockTimeWithMinute(time, minute));
    } else {
        // The hour whose sector, from its mark clockwise to the next, holds the pointer; 0 is 12.
        const int hour = fromTwelve / 30;
        setTime(textforms::clockTimeWithHour(time, hour));
    }
}

void ClockFace::paintEvent(QPaintEvent*) {
    // Moved to a screen of another pixel ratio: draw the face again at the new one.
    if (!state_.Time.isEmpty() && image_.devicePixelRatio() != devicePixelRatioF())
        ClockDrawFace();
    QPainter painter(this);
    if (image_.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        painter.drawPixmap(0, 0, image_);
    if (hasFocus()) {
        // Over the kept image, not into it: the frame goes when the focus does.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void ClockFace::keyPressEvent(QKeyEvent* event) {
    if (state_.Time.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QTime time = currentTime();
    const int minute = time.minute();
    const int hour = time.hour() % 12;  // the hour hand's mark, 0 for 12
    switch (event->key()) {
    case Qt::Key_Right:
        setTime(textforms::clockTimeWithMinute(time, (minute + 1) % 60));
        break;
    case Qt::Key_Left:
        setTime(textforms::clockTimeWithMinute(time, (minute + 59) % 60));
        break;
    case Qt::Key_Up:
        setTime(textforms::clockTimeWithHour(time, (hour + 1) % 12));
        break;
    case Qt::Key_Down:
        setTime(textforms::clockTimeWithHour(time, (hour + 11) % 12));
        break;
    case Qt::Key_A:
        chooseHalf(0);
        break;
    case Qt::Key_P:
        chooseHalf(1);
        break;
    default:
        // Enter, Esc and Tab go on to the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ClockFace::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ClockFace::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void ClockFace::mousePressEvent(QMouseEvent* event) {
    pressPoint_ = event->position().toPoint();
    ClockMouseDown(pressPoint_.x(), pressPoint_.y());
}

void ClockFace::mouseMoveEvent(QMouseEvent* event) {
    if (!state_.Dragging)
        return;
    const QPoint at = event->position().toPoint();
    ClockMouseDrag(at.x(), at.y(), static_cast<int>(event->buttons().toInt()));
}

void ClockFace::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (state_.Dragging) {
        ClockMouseDrag(at.x(), at.y(), static_cast<int>(event->button()));
        state_.Dragging = false;
    }
    if (rect().contains(at)) {
        // The click that ends the press. Its button is up already, so it starts no drag.
        ClockMouseDown(pressPoint_.x(), pressPoint_.y());
        state_.Dragging = false;
    }
}

} // namespace tw
