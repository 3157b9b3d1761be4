#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The checks a transformation script passes before it is stored.

// Why the rules refuse the editor's script of `field`: its message in the current language,
// and whether the box carries the window's caption as its title.
struct ScriptRuleRefusal {
    QString message;
    bool windowTitle = false;
};

// The script must name the function the transfer task calls; a script towards the
// destination must also assign its own field, DestinationField("field"), and refer to no
// destination field after that. Letter case plays no part.
std::optional<ScriptRuleRefusal> CheckScriptRules(const QString& text, const QString& field,
                                                  bool forward);

// Whether `text` is a valid script, by parsing it only: nothing of it runs. When it is not,
// the message that tells the operator where: the description, the line, the column and the
// text of that line.
std::optional<QString> ScriptSyntaxError(const QString& text);

// `editorText` followed by the stored scripts of the profile's direction, all but the
// transformation `exceptId` (0 for none): what the transfer task will run together. nullopt
// when the stored scripts cannot be read.
std::optional<QString> ScriptsOfDirection(qint32 profile, bool forward, qint32 exceptId,
                                          const QString& editorText);
