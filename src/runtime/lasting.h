// An object that lives to the end of the process and is never destroyed:
// made in static room of its own when the run gets to it, it registers no
// destructor at exit, which would only cost time there. (The channel table
// is the other kind: all zeros, it needs no making, and it stays in place
// for the same reason.)
#pragma once

#include <new>
#include <utility>

template <typename T>
class Lasting {
public:
    // Makes the object, once.
    template <typename... Arguments>
    T& make(Arguments&&... arguments) {
        made_ = new (room_) T(std::forward<Arguments>(arguments)...);
        return *made_;
    }
    // The object, or null before it is made.
    T* get() const { return made_; }

private:
    alignas(T) unsigned char room_[sizeof(T)];
    T* made_ = nullptr;
};
