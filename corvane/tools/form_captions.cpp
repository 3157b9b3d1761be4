/*
 * Reads a form's captions from the translation table into a hash and puts them on the form's
 * widgets. Lower-case object names join the two steps, so a hash filled by other means needs
 * lower-case keys too.
 */
#include "corvane/tools/form_captions.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::tools {

QHash<QString, QString> ReadFormCaptions(const QString& form) {
    QHash<QString, QString> captions;
    if (!gcnnLocale) {
        return captions;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(QStringLiteral("Select * from translatestrings where nameform = ") +
                     SqlText(form.toLower()) + QStringLiteral(" and objName <>'vars' and Lang=") +
                     SqlText(gstrLanguage.toLower()) + QStringLiteral("  order by objname "),
                 *gcnnLocale)) {
        return captions;
    }
    while (!rs.Eof()) {
        const QVariant object = rs.Value(QStringLiteral("objName"));
        const QVariant caption = rs.Value(QStringLiteral("capt"));
        // A null caption is left out, so its control keeps its text; an empty one would blank it.
        if (!object.isNull() && !caption.isNull()) {
            // Only the key is trimmed: " cmdOk " is stored as "cmdok". A later row with the same
            // key replaces the earlier.
            captions.insert(object.toString().trimmed().toLower(), caption.toString());
        }
        // Without this exit a failed move could read the same row forever.
        if (!rs.MoveNext()) {
            break;
        }
    }
    return captions;
}

void SetControlCaption(QWidget& control, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(caption);
    } else if (auto* frame = qobject_cast<QGroupBox*>(&control)) {
        frame->setTitle(caption);
    }
}

void ApplyFormCaptions(QWidget& form, const QHash<QString, QString>& captions) {
    // The search goes through nested widgets but leaves out the form itself.
    for (QWidget* control : form.findChildren<QWidget*>()) {
        const auto row = captions.find(control->objectName().toLower());
        if (row != captions.end()) {
            SetControlCaption(*control, *row);
        }
    }
}

}  // namespace corvane::tools
