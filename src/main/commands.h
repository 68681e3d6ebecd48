// The shell's page commands. Each takes the call and gives its reply; the dispatcher sends it.
#pragma once
#include "webapp/app.h"

namespace lumox {

using lx::webapp::Invoke;
using lx::webapp::Reply;

// Speech (spd-say).
Reply tts_available(Invoke& call);
Reply tts_speak(Invoke& call);
Reply tts_stop(Invoke& call);

// Own-page commands.
Reply lumox_gate_open(Invoke& call);
// The core image group's gate for reading local files: the update pages only.
lx::Status image_file_gate(const Invoke& call);
Reply lumox_gate_show(Invoke& call);
Reply lumox_app_ready(Invoke& call);

// Windows and processes.
Reply lumox_window_ctl(Invoke& call);
Reply lumox_open_window(Invoke& call);
Reply lumox_open_app_window(Invoke& call);

// Installer updates.
Reply lumox_update_begin(Invoke& call);
Reply lumox_update_chunk(Invoke& call);
Reply lumox_update_install(Invoke& call);

// The sign-in commands (src/signin), given the shell's own-page verdict. The task commands
// answer the call themselves, later.
Reply lumox_signin_state(Invoke& call);
void lumox_signin_mint(Invoke call);
void lumox_signin_share(Invoke call);
void lumox_signin_forget(Invoke call);
void lumox_signin_forget_here(Invoke call);

}  // namespace lumox
