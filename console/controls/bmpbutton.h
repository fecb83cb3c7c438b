// The console's bitmap buttons: three frames of the control's size stacked
// in one bitmap (0 off, 1 disabled, 2 on), toggled by a click.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class CBmpButton : public QWidget {
public:
    explicit CBmpButton(QWidget* owner);

    bool Down() const { return down; }
    // The frame the button shows now: 1 disabled, 2 on, 0 off.
    int FrameIndex() const;

    // The default click action: toggles `down` and repaints at once.
    virtual void ButtonOnClick();
    // What Space does on a focused button: a press and a release over it.
    void PressAsKey();

protected:
    // Loads the three-frame strip and takes its frame height from the
    // control's height.
    void LoadSource(const char* resource);
    void SetDown(bool on);  // repaints at once when it changes
    // A left press and a left release over the control.
    void Clicked();

    // The click handler; ButtonOnClick until a member installs its own.
    std::function<void()> onClick;

    virtual void ButtonMouseDown(Qt::MouseButton) {}
    // A left release away from the control, after a press on it.
    virtual void ReleasedOutside() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    bool down = false;

private:
    QImage sourceBitmap;
    QImage frameBitmap;
    int shownFrame = -1;
    bool pressed = false;
};
