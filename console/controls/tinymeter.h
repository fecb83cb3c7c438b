// The small stereo level pair of one output bus pair, sitting on its tab;
// a click on it shows that bus pair.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class IConsoleHost;

class CTinyMeter : public QWidget {
public:
    CTinyMeter(QWidget* owner, IConsoleHost& host, int32_t pairIndex);

    // Shows both levels in whole dB (-128..0): left is the pair's even bus.
    void SetTinyMeter(int32_t leftDb, int32_t rightDb);
    void TinyMeterClick();

    int32_t LeftDb() const { return leftDb; }
    int32_t RightDb() const { return rightDb; }
    int32_t PairIndex() const { return pairIndex; }
    const QImage& Display() const { return displayBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawBar(int32_t column, int32_t db);

    IConsoleHost& host;
    QImage onBitmap;
    QImage offBitmap;
    QImage displayBitmap;
    int32_t leftDb;
    int32_t rightDb;
    int32_t pairIndex;
    bool pressed = false;
};
