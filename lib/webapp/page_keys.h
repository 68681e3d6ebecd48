// The toplevel window of a web view: while the view has the focus, each key goes to the page
// before the window's accelerators. Main thread only.
#pragma once
#include <gtk/gtk.h>

namespace lx::webapp::detail {

// A new toplevel GtkWindow (GTK owns it, as one from gtk_window_new). Its accelerators and
// mnemonics see a key pressed in its focused web view only when the page did not take it.
GtkWindow* new_page_keys_window();

}  // namespace lx::webapp::detail
