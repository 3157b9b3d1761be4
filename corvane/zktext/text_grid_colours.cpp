/*
 * Picks one column name's colour in stages, a later stage overriding an earlier one: link column,
 * required column, key flag.
 */
#include "corvane/zktext/text_grid_colours.h"

GridColour ColourOfGridRow(const GridColourRules& rules, const QString& name, bool keyFlag) {
    const QString folded = name.trimmed().toLower();
    GridColour colour = GridColour::Black;
    if (rules.contactsByName || (rules.contactsByAlias && !rules.seriesNoLinks)) {
        if (rules.tipoSerie == QLatin1String("C")) {
            if (QStringList{"tsync1", "tsync2", "tsync3", "tsync4"}.contains(folded)) {
                colour = GridColour::Blue;
            }
        } else if (rules.tipoSerie == QLatin1String("P") && !folded.isEmpty() &&
                   rules.linkFieldsParent.split(u'`').contains(folded, Qt::CaseInsensitive)) {
            colour = GridColour::Blue;
        }
    }
    for (const QString& key : rules.required) {
        if (key.trimmed().toLower() == folded) {
            colour = GridColour::Red;
        }
    }
    // With the key column shown, the flag alone decides red: an unflagged required column turns
    // black even if it was a blue link column before, while an unflagged link column that is not
    // required stays blue.
    if (rules.keyColumnVisible) {
        if (keyFlag) {
            colour = GridColour::Red;
        } else if (colour == GridColour::Red) {
            colour = GridColour::Black;
        }
    }
    return colour;
}
