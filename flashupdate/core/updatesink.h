// What the update needs of its window: one-line texts on its labels, bar
// positions and maxima, the refusal box and a close request. The window
// implements it on its own thread, where the worker thread relays each call
// and waits for it; tests implement it to record what the window would have
// shown.
#pragma once

#include <string>

namespace flintmend {

enum class Label { Status, ImageName, CurrentVersion, NewVersion };
enum class Bar { Overall, Read, Erase, Write, Verify };

class UpdateSink {
public:
    virtual ~UpdateSink() = default;
    // Puts `text` on `label` and repaints it; returns when that is done.
    virtual void ShowStatus(const std::string& text, Label label = Label::Status) = 0;
    // Moves `bar` to `position` and redraws it; returns when that is done.
    virtual void ShowProgress(Bar bar, int position) = 0;
    // Stores the value that the next positions of `bar` are measured
    // against; draws nothing.
    virtual void SetMax(Bar bar, float maximum) = 0;
    // The "flash is newer" box with its OK button; returns once dismissed.
    virtual void ShowRefusal(const std::string& text) = 0;
    // Asks the window to close once it can; does not wait.
    virtual void RequestClose() = 0;
};

}  // namespace flintmend
