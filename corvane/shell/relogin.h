#pragma once

#include <QString>

// The set-up after a web login: the site's web databases and its e-commerce model
// document, for the interactive main window and for the hidden one of an unattended run.
// The menus that need a login come with the interactive main window's menu bar.

// What the set-up leaves for the main window it ran for.
struct LoginSetup {
    // The model document could not be loaded: an unattended run does not run its job.
    bool blnUnloadMain = false;
    // The loaded model document declares the text-file model.
    bool blnUSETXTMODEL = false;
    // The site named a model document and its kind was read: blnUSETXTMODEL is the site's.
    bool modelKindRead = false;
    // Whether the site's model lists tables of the modules "other" and "iva" (known once
    // the model's kind was read).
    bool listsOther = false;
    bool listsIva = false;
    // Every step ran: the commands that need a login may be offered.
    bool completed = false;
};

class ModelDocument;
// True when the model lists a table of the module: in the text-file model an element
// `ebusstable` whose `module` is the module, in a database model an element `table` whose
// `grupname` is (letter case and blanks around the value do not count).
bool ModelListsModule(const ModelDocument& model, const QString& module, bool textModel);

// "True" when the model document came through the site's model-file script, "False" when
// it was fetched as a plain file.
extern QString gstrEBusinessFromGetXml;

// True when every step ran. False when a step failed (a message, a log line and, when
// configured, a mail) or when what was loaded is no model document (logged). `setup`
// receives the flags: blnUSETXTMODEL is set only by a `model` attribute "text" (a model
// without the attribute is a database model), and keeps its value when the site names no
// model document.
bool ReLogin(LoginSetup& setup);
