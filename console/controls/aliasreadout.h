// The editable channel label of a strip. A mouse release over it (any
// button) calls its click handler with its context and name store; the
// strips install a handler that runs the label dialog.
#pragma once

#include <QLabel>
#include <cstddef>
#include <functional>

// A channel label holds at most 21 characters; every buffer that receives
// one holds at least 22 bytes.
inline constexpr size_t kLabelChars = 21;
inline constexpr size_t kLabelBytes = kLabelChars + 1;

class TAliasReadout : public QLabel {
public:
    // `top`: the first place of the label, at the top (27) or bottom (495).
    TAliasReadout(QWidget* owner, bool top);

    // The text is single bytes of the Latin-1 set, as the sessions keep it.
    void SetCaption(const char* text);
    // Copies the caption (at most 21 characters) with its terminator into
    // `buffer` of at least 22 bytes.
    void GetCaption(char* buffer) const;
    void SetFontColour(uint32_t rgb);

    char* nameStore = nullptr;
    void* clickContext = nullptr;
    std::function<void(void* context, char* nameStore)> clickHandler;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
