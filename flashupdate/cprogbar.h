// The updater's progress bar: a 200 x 17 black image filled in pure blue,
// with a leading edge that fades from blue to black over a sixth of the
// bar. Only a position of 0 clears it; a shorter fill leaves what a longer
// one drew to its right.
#pragma once

#include <QImage>
#include <QWidget>

class cprogbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 17;
    static constexpr int kInset = 3;        // black frame left and above the fill
    static constexpr int kInnerWidth = 194;  // pixels a full bar fills

    cprogbar(QWidget* owner, int left, int top);

    // Only stores the value the next positions are measured against.
    void SetMax(float value) { maximum = value; }
    void SetPosition(float value);
    void Redraw();

    float Maximum() const { return maximum; }
    float Position() const { return position; }
    int Filled() const { return filled; }
    const QImage& Image() const { return image; }

    // Pixels a position fills: position / maximum of the inner width,
    // truncated toward zero; a bar with no maximum stays empty.
    static int FilledPixels(float position, float maximum, int innerWidth);
    // Blue intensity of the fading edge's line `f` of `edge` lines.
    static int EdgeIntensity(int f, int edge);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float maximum = 100.0f;
    float position = 0;
    int innerWidth = kInnerWidth;
    int filled = 0;
    QImage image;
};
