#pragma once

// The set-up after the web login of an unattended run: the site's web databases and its
// e-commerce model document. The interactive main window's menus and docked windows come
// with the interactive main window.

struct LoginSetup {
    bool unloadMain = false;   // the model document could not be loaded: no job runs
    bool useTxtModel = false;  // the model declares the text-file model
};

// True when every step ran; false (logged) when a step failed or the model document has no
// kind. `setup` receives the flags.
bool ReLogin(LoginSetup& setup);
