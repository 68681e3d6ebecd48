// The shell's page commands: one row each, with the name the page sends, how it runs (Inline on
// the main thread inside the invoke handler, Task on the runtime's task pool) and the function
// that serves it. The app manifest is made from the names (config/permission_manifests.cpp) and
// the dispatcher from the whole rows (src/main/dispatch.cpp). The rows are written as a list
// macro so that config/ reads the names without seeing the shell's handlers: only the dispatcher
// expands the handler column.
//
// Adding a command: one SERVED row here, its handler, and its test.
#pragma once

// SERVED(name, Inline | Task, handler); UNSERVED(name) for a command that the manifest admits
// and nothing serves (it is answered "Command {} not found").
#define LUMOX_APP_COMMANDS(SERVED, UNSERVED)                               \
  SERVED(tts_stop, Inline, tts_stop)                                       \
  SERVED(tts_speak, Inline, tts_speak)                                     \
  SERVED(tts_available, Inline, tts_available)                             \
  SERVED(lumox_gate_open, Inline, lumox_gate_open)                         \
  SERVED(lumox_gate_show, Inline, lumox_gate_show)                         \
  SERVED(lumox_app_ready, Inline, lumox_app_ready)                         \
  SERVED(lumox_window_ctl, Task, lumox_window_ctl)                         \
  SERVED(lumox_open_window, Task, lumox_open_window)                       \
  SERVED(lumox_open_app_window, Inline, lumox_open_app_window)             \
  SERVED(lumox_update_begin, Inline, lumox_update_begin)                   \
  SERVED(lumox_update_chunk, Inline, lumox_update_chunk)                   \
  SERVED(lumox_update_install, Inline, lumox_update_install)               \
  SERVED(lumox_signin_state, Inline, lumox_signin_state)                   \
  SERVED(lumox_signin_mint, Task, lumox_signin_mint)                       \
  SERVED(lumox_signin_share, Task, lumox_signin_share)                     \
  SERVED(lumox_signin_forget, Task, lumox_signin_forget)                   \
  SERVED(lumox_signin_forget_here, Task, lumox_signin_forget_here)         \
  UNSERVED(quon_devtools)                                                  \
  UNSERVED(quon_private_window)                                            \
  UNSERVED(quon_set_options)
