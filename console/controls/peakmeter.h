// The tall segmented level bar of a strip: shows exactly the last level it
// was given, redrawing only the band of rows between the old and the new
// top of the lit part.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class CPeakMeter : public QWidget {
public:
    explicit CPeakMeter(QWidget* owner = nullptr);

    // Shows a level in whole dB (-128..0).
    void SetPeak(int32_t db);

    int32_t LevelDb() const { return levelDb; }
    int32_t LitTop() const { return litTop; }
    const QImage& Display() const { return displayBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage onBitmap;
    QImage offBitmap;
    QImage displayBitmap;
    int32_t levelDb;
    int32_t litTop;
};
