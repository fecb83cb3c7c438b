// A captioned group of mutually exclusive choices laid out in columns, as
// the level and digital-format settings are offered. Its item index follows
// the desk's radio-group rule: an index past the last item selects the last,
// a negative one selects none.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;

class CRadioGroup : public QGroupBox {
public:
    CRadioGroup(QWidget* owner, const QString& caption, const QStringList& items, int columns);

    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return items[size_t(index)]; }
    int ItemCount() const { return int(items.size()); }

    // The channel the group stands for.
    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }

    // Runs when the user picks an item (mouse or keys), never when the index
    // is set by the program, so filling the dialog sends nothing.
    void OnClick(std::function<void(CRadioGroup&)> handler) { onClick = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceItems();

    std::vector<QRadioButton*> items;
    QButtonGroup* group;
    int columns;
    int tag = 0;
    std::function<void(CRadioGroup&)> onClick;
};
