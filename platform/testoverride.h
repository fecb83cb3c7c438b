// A replacement a test installs for one of the platform's answers: the
// button a message box returns, the path a file dialog hands back, the
// documents folder, the held keys. The platform keeps one Override per
// answer and asks it before the window system; a Scope installs a
// replacement while it lives and puts back whichever was installed before,
// so scopes nest. `T` is what stands in for the answer: a function that
// answers each request, or the fact itself (a folder, the held keys).
// One thread: the GUI thread that asks.
#pragma once

#include <utility>

namespace platform {

template <class T>
class Override {
public:
    class Scope {
    public:
        Scope(Override& slot, T replacement)
            : slot(slot), replacement(std::move(replacement)), previous(slot.current) {
            slot.current = &this->replacement;
        }
        ~Scope() { slot.current = previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Override& slot;
        T replacement;
        T* previous;
    };

    // The innermost replacement installed, or null when none is.
    T* Installed() const { return current; }

private:
    T* current = nullptr;
};

}  // namespace platform
