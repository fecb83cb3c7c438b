// The fixed bitmap captions over the playback section (CPipeLabel) and the
// master section (CBusLabel): frame i names bus pair i in two lines. The
// owning section loads the model's strip and sets the frame on every bus
// switch.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class CCaptionLabel : public QWidget {
public:
    static constexpr int kFrameHeight = 31;

    void LoadSource(const char* resource);
    int32_t FrameIndex() const { return frameIndex; }
    // Repaints when the frame changes.
    void SetFrameIndex(int32_t index);

protected:
    CCaptionLabel(QWidget* owner, int left, int top);
    void paintEvent(QPaintEvent* event) override;

private:
    QImage sourceBitmap;
    QImage frameBitmap;
    int shownFrame = -1;
    int32_t frameIndex = 0;
};

class CPipeLabel : public CCaptionLabel {
public:
    explicit CPipeLabel(QWidget* owner) : CCaptionLabel(owner, 551, 149) {}
};

class CBusLabel : public CCaptionLabel {
public:
    explicit CBusLabel(QWidget* owner) : CCaptionLabel(owner, 552, 167) {}
};
