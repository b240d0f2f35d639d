#pragma once

// The keys and clicks a wait held, sorted as they are let through before a
// box: what types where it was aimed acts now; from the first key or click
// that would start a command on, the input is held back and acts, in its
// order, once the command that asks has ended. A command run then would run
// inside the one asking (Alt+B ending the program before a failed save has
// said so).
namespace platform::events::held {

// Sorts the held input Qt lets through while it stands. Before a box
// (`typingOnly`), input stops at a command; otherwise all of it acts, unless
// input held back earlier still waits: what came after that waits too.
class Sorting {
public:
    explicit Sorting(bool typingOnly);
    ~Sorting();
    Sorting(const Sorting&) = delete;
    Sorting& operator=(const Sorting&) = delete;

private:
    // A command run by the input of one pass may box, and sort, in turn.
    bool wasSorting_;
    bool wasTypingOnly_;
    bool wasStopped_;
};

// Said by a box for as long as it stands: at the start, before the
// program's loop runs, its loop is the only one, and input held back waits
// for it to be gone.
class BoxStands {
public:
    BoxStands();
    ~BoxStands();
    BoxStands(const BoxStands&) = delete;
    BoxStands& operator=(const BoxStands&) = delete;
};

// Whether a pass has input to sort though Qt holds none: input held back
// before, taken up again by a box asked while it acts.
bool olderToSort(bool typingOnly);

}  // namespace platform::events::held
