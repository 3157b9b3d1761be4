#pragma once

#include <QString>

#include "corvane/web/model_document.h"
#include "corvane/web/web_ui.h"

// The site's e-commerce model documents and what the program keeps in step with them:
// the module's name, the order-import library recorded in the settings section Xml_Dll,
// the warning when the table definitions changed, the library re-installed when its
// version changed.

// Reads the XML file `file` of the site's /sync/ folder (GET, no login) into `dom` and,
// unless it is the report "TablesModified.xml", sets the program up for it as a model.
// True when the document was read; every failure throws CorvaneError (number 1, source
// "GetTableFromXML:") after its message.
bool GetTableFromXML(const QString& file, ModelDocument& dom);

// Asks the site for the model `file` (/sync/getxmlfile.php) and makes the answer the
// current model gxmlEBusiness. True when the answer is a model (document element
// `tables`): the module's name captions the item "kBussines" of `frm` (may be nullptr)
// and the model is set up. False when the answer is no model, and when the run flag
// ended the retries. A failed request throws CorvaneError (source
// "Supporto: ReadCustomGestionale:").
bool ReadCustomGestionale(corvane::web::MainMenu* frm, const QString& file);

// Sets the program up for a loaded model: module name, main-menu caption (interactive
// runs), library name and class, stamp warning, library re-installation on a new version.
// False when a step failed (the steps before it keep what they stored). Never throws.
bool SetupEBusinessXml(const ModelDocument& dom);
