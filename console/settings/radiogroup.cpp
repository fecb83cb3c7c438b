/*
 * Builds one radio button per text, added to a QButtonGroup with its position as id, so ItemIndex
 * is the checked position or -1 when none is checked. User clicks reach the handler through
 * idClicked, which setChecked does not emit. Buttons are placed by hand on construction and on
 * every resize.
 */
#include "console/settings/radiogroup.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QRadioButton>
#include <algorithm>

namespace {
constexpr int kSideMargin = 3;
constexpr int kItemHeight = 17;
}  // namespace

CRadioGroup::CRadioGroup(QWidget* owner, const QString& caption, const QStringList& texts,
                         int columnCount)
    : QGroupBox(caption, owner), group(new QButtonGroup(this)), columns(std::max(1, columnCount)) {
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QRadioButton(texts[i], this);
        group->addButton(item, i);
        items.push_back(item);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int) {
        if (onClick) onClick(*this);
    });
    PlaceItems();
}

int CRadioGroup::ItemIndex() const { return group->checkedId(); }

void CRadioGroup::SetItemIndex(int index) {
    if (items.empty()) return;
    if (index < 0) {
        // An exclusive group never lets its last choice go by itself.
        group->setExclusive(false);
        for (QRadioButton* item : items) item->setChecked(false);
        group->setExclusive(true);
        return;
    }
    // An index past the end checks the last item: 7 in a 3-item group checks item 2.
    items[size_t(std::min(index, ItemCount() - 1))]->setChecked(true);
}

void CRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    PlaceItems();
}

// Items fill the columns top to bottom, evenly spread over the space under
// the caption.
void CRadioGroup::PlaceItems() {
    if (items.empty()) return;
    const int rows = (ItemCount() + columns - 1) / columns;
    const int top = QFontMetrics(font()).height() + 2;
    const int columnWidth = (width() - 2 * kSideMargin) / columns;
    // Rows share the height under the caption but never get shorter than one item, and each item
    // is centred in its row; for 5 items in 2 columns rows is 3, so item 3 lands in column 1, row
    // 0.
    const int rowPitch = std::max(kItemHeight, (height() - top - 4) / rows);
    for (int i = 0; i < ItemCount(); ++i) {
        const int column = i / rows, row = i % rows;
        items[size_t(i)]->setGeometry(kSideMargin + column * columnWidth,
                                      top + row * rowPitch + (rowPitch - kItemHeight) / 2,
                                      columnWidth, kItemHeight);
    }
}
