#include "console/controls/bmptabbar.h"

#include <QMouseEvent>
#include <QPainter>

#include "console/controls/artwork.h"
#include "console/controls/consolehost.h"
#include "console/controls/tabhit.h"
#include "device/wire.h"
#include "platform/bitmaps.h"

namespace {
const char* TabsFor(uint32_t modelCode) {
    if (modelCode == wire::kModelCodeCB8) return "cb8tabs";
    if (modelCode == wire::kModelCodeCB12) return "cb12tabs";
    return nullptr;
}
}  // namespace

CBmpTabBar::CBmpTabBar(QWidget* owner, IConsoleHost& h) : QWidget(owner), host(h) {
    setGeometry(0, 0, 876, tabs::kBarHeight);
    if (const char* name = TabsFor(host.ModelCode()))
        sourceBitmap = platform::LoadBitmap(QString::fromLatin1(name));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBmpTabBar::SetSelectedTab(int32_t tab) {
    if (tab == selectedTab) return;
    selectedTab = static_cast<uint8_t>(tab);
    repaint();
}

void CBmpTabBar::TabBarMouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    const int32_t tab = tabs::HitTab(tabCount, x, y);
    if (tab < 0) return;
    SetSelectedTab(tab);
    // Also for the tab already selected: the strips read the hardware again.
    host.SelectBus(static_cast<uint16_t>(2 * tab));
}

void CBmpTabBar::paintEvent(QPaintEvent*) {
    if (shownFrame != selectedTab || frameBitmap.isNull()) {
        frameBitmap = artwork::Frame(sourceBitmap, selectedTab, tabs::kBarHeight);
        shownFrame = selectedTab;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, frameBitmap);
}

void CBmpTabBar::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    TabBarMouseDown(event->button(), p.x(), p.y());
}
