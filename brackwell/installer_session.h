#pragma once

// The installer's side of a custom action: what a running installation offers the actions
// it loads. A plain C structure of function pointers, so that any installer (or the
// command-line driver) can hand one over through dlopen without sharing C++ types.
#ifdef __cplusplus
extern "C" {
#endif

// Answers of evaluateCondition, as installers give them.
enum BrackwellCondition {
    BRACKWELL_CONDITION_FALSE = 0,
    BRACKWELL_CONDITION_TRUE = 1,
    BRACKWELL_CONDITION_NONE = 2,  // the condition was empty
    BRACKWELL_CONDITION_ERROR = 3  // the condition could not be read
};

typedef struct BrackwellSession {
    void* context;  // the installer's own data, passed back to every call
    // Sets a property of the running installation; 0 on success, an error number otherwise.
    unsigned (*setProperty)(void* context, const char* name, const char* value);
    // Evaluates a condition in the running installation (a bare property name is true
    // when the property has a value).
    int (*evaluateCondition)(void* context, const char* condition);
    // Tells the user something; may be null, and then the text goes to standard error.
    void (*showMessage)(void* context, const char* text);
} BrackwellSession;

// The custom action: tells the installation whether the data-access components are
// present, and how to install them when they are not. Always returns 0, so the
// installation never stops because of it.
__attribute__((visibility("default"))) unsigned CheckForMDAC(BrackwellSession* session);

#ifdef __cplusplus
}
#endif
