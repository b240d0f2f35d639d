/* Watches the X screen for changes: grabs the root window every few
 * milliseconds through shared memory and writes one line per frame that
 * differs from the one before:
 *
 *     change <monotonic seconds of the grab> <x> <y> <width> <height>
 *
 * A change whose box is no wider than the caret limit (default 4 px) and no
 * taller than 64 px is a blinking caret and is written as "caret ..." instead,
 * so a reader can leave it out of "the screen has settled". "late <seconds>
 * <gap ms>" says a grab came more than 100 ms after the one before (a busy
 * machine: the reader voids a round whose end point falls near one),
 * "ready" that the first frame is taken. It ends on end of input
 * or "quit" on stdin.
 *
 * It also gives input, on the same clock, so that a measure starts when the
 * X server has the event rather than when an input tool was started:
 * "key <keysym name>" (modifiers before it: "key ctrl+shift+s") and
 * "click <x> <y> <button>" on stdin answer
 * "sent <monotonic seconds>" once the server has the press.
 *
 *     screenwatch [interval-ms] [caret-width]
 */

#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    const int intervalMs = argc > 1 ? atoi(argv[1]) : 20;
    const int caretWidth = argc > 2 ? atoi(argv[2]) : 4;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "screenwatch: no display\n");
        return 1;
    }
    if (!XShmQueryExtension(display)) {
        fprintf(stderr, "screenwatch: no MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    NULL, &shm, width, height);
    const size_t bytes = (size_t)image->bytes_per_line * image->height;
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, NULL);

    unsigned char* previous = malloc(bytes);
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    memcpy(previous, image->data, bytes);
    printf("ready\n");
    fflush(stdout);

    const size_t line = image->bytes_per_line;
    const int pixel = image->bits_per_pixel / 8;
    double last = now();
    for (;;) {
        struct pollfd input = {0, POLLIN, 0};
        const double due = last + intervalMs / 1000.0;
        const double wait = due - now();
        if (poll(&input, 1, wait > 0 ? (int)(wait * 1000) : 0) > 0) {
            char buffer[128];
            if (!fgets(buffer, sizeof buffer, stdin) || strncmp(buffer, "quit", 4) == 0)
                break;
            char name[64];
            int x, y, button;
            if (sscanf(buffer, "key %63s", name) == 1) {
                // "ctrl+shift+s": the modifiers held, the last key pressed.
                KeyCode codes[8];
                int count = 0;
                for (char* part = strtok(name, "+"); part && count < 8; part = strtok(NULL, "+")) {
                    const char* sym = strcmp(part, "ctrl") == 0    ? "Control_L"
                                      : strcmp(part, "shift") == 0 ? "Shift_L"
                                      : strcmp(part, "alt") == 0   ? "Alt_L"
                                                                   : part;
                    codes[count++] = XKeysymToKeycode(display, XStringToKeysym(sym));
                }
                for (int i = 0; i < count; ++i) {
                    XTestFakeKeyEvent(display, codes[i], True, CurrentTime);
                    XSync(display, False);
                }
                const double sent = now();
                for (int i = count; i-- > 0;)
                    XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
                XSync(display, False);
                printf("sent %.6f\n", count > 0 ? sent : -1.0);
            } else if (sscanf(buffer, "click %d %d %d", &x, &y, &button) == 3) {
                // The pointer rests on the target first, as a hand's does.
                XTestFakeMotionEvent(display, screen, x, y, CurrentTime);
                XSync(display, False);
                nanosleep(&(struct timespec){0, 30000000}, NULL);
                XTestFakeButtonEvent(display, (unsigned)button, True, CurrentTime);
                XSync(display, False);
                const double sent = now();
                XTestFakeButtonEvent(display, (unsigned)button, False, CurrentTime);
                XSync(display, False);
                printf("sent %.6f\n", sent);
            } else {
                printf("sent -1\n");
            }
            fflush(stdout);
            continue;
        }
        const double grabbed = now();
        if (grabbed - last > 0.1)
            { printf("late %.6f %.0f\n", grabbed, (grabbed - last) * 1000); fflush(stdout); }
        last = grabbed;
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        const unsigned char* frame = (const unsigned char*)image->data;
        if (memcmp(frame, previous, bytes) == 0)
            continue;
        int top = -1, bottom = -1, left = width, right = -1;
        for (int y = 0; y < height; ++y) {
            const unsigned char* a = frame + y * line;
            const unsigned char* b = previous + y * line;
            if (memcmp(a, b, line) == 0)
                continue;
            if (top < 0)
                top = y;
            bottom = y;
            int x = 0;
            while (x < left && memcmp(a + x * pixel, b + x * pixel, pixel) == 0)
                ++x;
            if (x < left)
                left = x;
            x = width - 1;
            while (x > right && memcmp(a + x * pixel, b + x * pixel, pixel) == 0)
                --x;
            if (x > right)
                right = x;
        }
        const int w = right - left + 1, h = bottom - top + 1;
        const int caret = w <= caretWidth && h <= 64;
        printf("%s %.6f %d %d %d %d\n", caret ? "caret" : "change", grabbed, left, top, w, h);
        fflush(stdout);
        memcpy(previous, frame, bytes);
    }
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}
