// Compiles nothing of its own; the target exists to build the precompiled headers.
