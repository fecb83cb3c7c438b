#include "console/settings/slidebar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionSlider>

#include "console/controls/artwork.h"

namespace {
constexpr int kBarHeight = 18;   // groove and handle; the scale takes the rows below
constexpr int kTickLength = 3;
constexpr int kLabelFont = -9;   // character height of the scale figures
constexpr int kLabelGap = 3;     // least space between two figures
}  // namespace

CSlideBar::CSlideBar(QWidget* owner) : QSlider(Qt::Horizontal, owner) {
    // A buffer size reaches the driver when the handle is let go, not at
    // every pixel of the drag: each new size restarts the audio stream.
    setTracking(false);
    setFont(artwork::ConsoleFont(kLabelFont));
}

void CSlideBar::SetMax(int value) {
    if (value > minimum()) setMaximum(value);
}

void CSlideBar::SetMin(int value) {
    if (value < maximum()) setMinimum(value);
}

void CSlideBar::SetTickLabels(std::vector<int> values) {
    tickLabels = std::move(values);
    update();
}

QRect CSlideBar::BarRect() const { return QRect(0, 0, width(), std::min(kBarHeight, height())); }

void CSlideBar::initStyleOption(QStyleOptionSlider* option) const {
    QSlider::initStyleOption(option);
    // The bar keeps the top rows so that the mouse finds the handle where it
    // is drawn; the scale is ours.
    option->rect = BarRect();
    option->tickPosition = QSlider::NoTicks;
}

int CSlideBar::PositionOf(int value) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option,
                                                 QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option,
                                                 QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    return groove.x() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, option.upsideDown);
}

std::vector<CSlideBar::Mark> CSlideBar::Marks() const {
    const QFontMetrics metrics(font());
    const int top = BarRect().bottom() + 1 + kTickLength;
    std::vector<Mark> marks;
    for (int value : tickLabels) {
        if (value < minimum() || value > maximum()) continue;
        const int x = PositionOf(value);
        const int w = metrics.horizontalAdvance(QString::number(value));
        const int left = std::clamp(x - w / 2, 0, std::max(0, width() - w));
        marks.push_back({value, x, QRect(left, top, w, metrics.height())});
    }
    // A figure that would run into the one before it loses its figure (the
    // tick stays), except the last: the end of the scale is the figure that
    // matters, so the ones it runs into give way instead.
    std::vector<size_t> kept;
    for (size_t i = 0; i < marks.size(); ++i) {
        const auto collides = [&] {
            return !kept.empty() &&
                   marks[kept.back()].label.right() + kLabelGap > marks[i].label.left();
        };
        if (i + 1 == marks.size()) {
            while (collides()) {
                marks[kept.back()].label = QRect();
                kept.pop_back();
            }
        }
        if (collides())
            marks[i].label = QRect();
        else
            kept.push_back(i);
    }
    return marks;
}

std::vector<int> CSlideBar::ShownTickLabels() const {
    std::vector<int> shown;
    for (const Mark& mark : Marks())
        if (!mark.label.isNull()) shown.push_back(mark.value);
    return shown;
}

void CSlideBar::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const int tickTop = BarRect().bottom() + 1;
    for (const Mark& mark : Marks()) {
        p.drawLine(mark.x, tickTop, mark.x, tickTop + kTickLength - 1);
        if (!mark.label.isNull())
            p.drawText(mark.label, Qt::AlignCenter, QString::number(mark.value));
    }
}
