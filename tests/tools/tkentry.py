# tkentry: a Tk window with one entry, for tests of typing into Tk programs. Tk sets no
# _NET_WM_PID on its windows.
#
# Usage:
#   python3 tkentry.py [--title TITLE]
#
# Each time Enter is pressed it writes the entry's text and a line feed to standard output as
# UTF-8, flushes, and empties the entry. Ends when its window is closed, or on SIGTERM.

import sys
import tkinter


def main():
    title = "tkentry"
    if "--title" in sys.argv[1:-1]:
        title = sys.argv[sys.argv.index("--title") + 1]
    root = tkinter.Tk()
    root.title(title)
    root.geometry("400x80")
    entry = tkinter.Entry(root)
    entry.pack(fill="x", padx=8, pady=8)

    def submit(_event):
        sys.stdout.buffer.write(entry.get().encode("utf-8") + b"\n")
        sys.stdout.buffer.flush()
        entry.delete(0, "end")

    entry.bind("<Return>", submit)
    entry.focus_set()
    root.mainloop()


main()
