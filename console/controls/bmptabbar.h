// The row of bus-pair tabs across the top of the console: one whole-bar
// image per selection, a left click on a tab shows that pair.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class IConsoleHost;

class CBmpTabBar : public QWidget {
public:
    CBmpTabBar(QWidget* owner, IConsoleHost& host);

    uint8_t SelectedTab() const { return selectedTab; }
    uint8_t TabCount() const { return tabCount; }
    // Repaints when the selection changes.
    void SetSelectedTab(int32_t tab);
    void SetTabCount(int32_t count) { tabCount = static_cast<uint8_t>(count); }

    void TabBarMouseDown(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    IConsoleHost& host;
    QImage sourceBitmap;  // null for a model without a tab strip
    QImage frameBitmap;
    int shownFrame = -1;
    uint8_t selectedTab = 0;
    uint8_t tabCount = 5;
};
