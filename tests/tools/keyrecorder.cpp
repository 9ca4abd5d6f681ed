// keyrecorder: a small X client that records every key it receives, for tests of typing.
//
// Usage:
//   keyrecorder FILE [--title TITLE] [--no-pid] [--no-ping] [--stall MS]
//
// Opens a 400x200 window named TITLE (default "keyrecorder") with _NET_WM_PID set, as most
// programs do, or without it with --no-pid (as Tk, Java and many Xt programs), and reads its keys the way a real program does: through an input method of
// the UTF-8 locale (so a dead key waits for the next key and composes with it) and following
// keymap changes. It answers _NET_WM_PING, as GTK and Qt programs do, unless --no-ping (as Tk
// and xterm). With --stall it is a busy program: after every 16th key it stops reading for MS
// milliseconds.
//
//   FILE       every character received, as UTF-8, appended as it arrives (Return gives
//              "\r", Tab "\t"; keys without a character add nothing). Created empty at start.
//   FILE.keys  one line per key press other than SHIFT, CTRL, ALT and the like: the keysym
//              name, a blank and the modifiers held ("shift", "lock", "ctrl", "alt", "mod2" ..
//              "mod5", joined by '+', or "none"), for example "Left shift" or "a ctrl".
//
// Ends when its window is closed, or on SIGTERM. Exit status 2 when it cannot start.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

void append(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool isModifierKeysym(KeySym sym)
{
    switch (sym) {
    case XK_Shift_L: case XK_Shift_R: case XK_Control_L: case XK_Control_R:
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R:
    case XK_ISO_Level3_Shift: case XK_ISO_Level5_Shift: case XK_Mode_switch:
        return true;
    default:
        return false;
    }
}

std::string modifierNames(unsigned state)
{
    static const char* const names[] = {"shift", "lock", "ctrl", "alt",
                                        "mod2",  "mod3", "mod4", "mod5"};
    std::string text;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (state & (1u << bit)) {
            if (!text.empty())
                text += '+';
            text += names[bit];
        }
    }
    return text.empty() ? "none" : text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: keyrecorder FILE [--title TITLE] [--no-pid]\n", stderr);
        return 2;
    }
    const std::string file = argv[1];
    std::string title = "keyrecorder";
    bool setPid = true;
    bool answerPing = true;
    int stallMs = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            title = argv[++i];
        else if (std::strcmp(argv[i], "--no-pid") == 0)
            setPid = false;
        else if (std::strcmp(argv[i], "--no-ping") == 0)
            answerPing = false;
        else if (std::strcmp(argv[i], "--stall") == 0 && i + 1 < argc)
            stallMs = std::atoi(argv[++i]);
    }

    const int chars = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    const int keys = ::open((file + ".keys").c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (chars < 0 || keys < 0) {
        std::perror("keyrecorder: cannot open the output files");
        return 2;
    }

    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr || !XSupportsLocale()) {
        std::fputs("keyrecorder: the C.UTF-8 locale is not supported\n", stderr);
        return 2;
    }
    XSetLocaleModifiers("@im=none");
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fputs("keyrecorder: cannot open the display\n", stderr);
        return 2;
    }
    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (im == nullptr) {
        std::fputs("keyrecorder: no input method\n", stderr);
        return 2;
    }

    const int screen = DefaultScreen(dpy);
    const Window window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 50, 50, 400, 200, 1,
                                              BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XTextProperty name;
    char* titleText = title.data();
    XStringListToTextProperty(&titleText, 1, &name);
    XClassHint classHint;
    char resName[] = "keyrecorder";
    char resClass[] = "Keyrecorder";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    // Sets WM_NAME, WM_CLIENT_MACHINE, WM_CLASS and WM_HINTS.
    XSetWMProperties(dpy, window, &name, &name, argv, argc, nullptr, &hints, &classHint);
    XFree(name.value);
    if (setPid) {
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    const Atom ping = XInternAtom(dpy, "_NET_WM_PING", False);
    Atom protocols[2] = {deleteWindow, ping};
    XSetWMProtocols(dpy, window, protocols, answerPing ? 2 : 1);

    XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                       window, XNFocusWindow, window, nullptr);
    if (ic == nullptr) {
        std::fputs("keyrecorder: no input context\n", stderr);
        return 2;
    }
    long imEvents = 0;
    XGetICValues(ic, XNFilterEvents, &imEvents, nullptr);
    XSelectInput(dpy, window,
                 KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | imEvents);
    XMapWindow(dpy, window);
    XFlush(dpy);

    std::vector<char> buffer(64);
    long keyCount = 0;
    for (;;) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (XFilterEvent(&event, None))
            continue; // taken by the input method (a dead key, for example)
        switch (event.type) {
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        case FocusIn:
            XSetICFocus(ic);
            break;
        case FocusOut:
            XUnsetICFocus(ic);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                XCloseDisplay(dpy);
                return 0;
            }
            if (static_cast<Atom>(event.xclient.data.l[0]) == ping && answerPing) {
                const Window root = RootWindow(dpy, screen);
                event.xclient.window = root;
                XSendEvent(dpy, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                           &event);
                XFlush(dpy);
            }
            break;
        case KeyPress: {
            if (stallMs > 0 && ++keyCount % 16 == 0)
                ::usleep(static_cast<useconds_t>(stallMs) * 1000);
            KeySym sym = NoSymbol;
            Status status = 0;
            int n = Xutf8LookupString(ic, &event.xkey, buffer.data(),
                                      static_cast<int>(buffer.size()), &sym, &status);
            if (status == XBufferOverflow) {
                buffer.resize(static_cast<std::size_t>(n) + 1);
                n = Xutf8LookupString(ic, &event.xkey, buffer.data(),
                                      static_cast<int>(buffer.size()), &sym, &status);
            }
            if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                append(chars, buffer.data(), static_cast<std::size_t>(n));
            if ((status == XLookupKeySym || status == XLookupBoth) && !isModifierKeysym(sym)) {
                const char* symName = XKeysymToString(sym);
                const std::string line = std::string(symName ? symName : "NoSymbol") + " "
                    + modifierNames(event.xkey.state) + "\n";
                append(keys, line.data(), line.size());
            }
            break;
        }
        default:
            break;
        }
    }
}
